// The one-time-code panel in a window that paints without compositing: the seconds are drawn
// into canvases, so a tick changes no text of the document.
import { afterEach, beforeAll, beforeEach, expect, test, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { createI18n } from '../../ui/src/i18n/index.js';

vi.mock('../../ui/src/framework/index.js', async (original) => ({ ...(await original()), compositesAnimations: false }));
const { OneTimeCodePanel } = await import('../../ui/src/features/vault/totp/OneTimeCodePanel.jsx');

let i18n;
beforeAll(() => {
  localStorage.setItem('i18nextLng', 'en');
  i18n = createI18n();
});

// Each canvas's drawn texts, as [text, x, y], from a stand-in 2D context, on a screen of two
// device pixels per CSS pixel. Drawing reads no layout: the canvases' sizes are their own.
let drawn;
beforeEach(() => {
  drawn = new Map();
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function context() {
    const canvas = this;
    return {
      setTransform() {},
      clearRect() {
        drawn.set(canvas, []);
      },
      measureText: () => ({ fontBoundingBoxAscent: 11.2, fontBoundingBoxDescent: 2.6 }),
      fillText(text, x, y) {
        drawn.get(canvas).push([text, x, y, this.textAlign]);
      },
    };
  });
  for (const read of ['clientWidth', 'clientHeight', 'offsetWidth', 'offsetHeight']) {
    vi.spyOn(HTMLElement.prototype, read, 'get').mockImplementation(() => {
      throw new Error(`a canvas drawing read ${read}`);
    });
  }
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(() => {
    throw new Error('a canvas drawing read getBoundingClientRect');
  });
  vi.stubGlobal('devicePixelRatio', 2);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  delete window.api;
});

const texts = () => [...document.querySelectorAll('canvas')].map((canvas) => drawn.get(canvas) ?? []);

test('a tick draws the seconds into canvases and changes no text of the document', async () => {
  vi.useFakeTimers({ now: 1_000_000_500 }); // 10.5 s into its step
  window.api = { generateTOTP: async () => ({ success: true, totp: '081804' }), generateNextTOTP: async () => ({ success: true, totp: '050471' }) };
  const { container } = render(
    <I18nextProvider i18n={i18n}>
      <OneTimeCodePanel secret="JBSWY3DPEHPK3PXP" />
    </I18nextProvider>,
  );
  await act(async () => {});
  expect(screen.getByText('050471')).toBeTruthy();
  expect(container.textContent).not.toMatch(/\d+s/);
  // The baseline sits where a 16-pixel line box puts a font of ascent 11 and descent 3.
  expect(texts()).toEqual([[['(20s)', 0, 12, 'left']], [['20s', 32, 12, 'right']]]);
  expect(document.querySelectorAll('canvas[aria-hidden="true"]')).toHaveLength(2);
  expect([...document.querySelectorAll('canvas')].map((c) => [c.width, c.height])).toEqual([
    [80, 32],
    [64, 32],
  ]);

  const changes = [];
  new MutationObserver((records) => changes.push(...records.filter((r) => r.type !== 'attributes'))).observe(container, {
    subtree: true,
    childList: true,
    characterData: true,
    attributes: true,
  });
  await act(async () => vi.advanceTimersByTime(1000));
  expect(texts()).toEqual([[['(19s)', 0, 12, 'left']], [['19s', 32, 12, 'right']]]);
  expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('19');
  expect(changes).toEqual([]);
});

test('a panel off screen draws nothing until it comes on screen', async () => {
  let notify;
  vi.stubGlobal(
    'IntersectionObserver',
    class {
      constructor(callback) {
        notify = (target, isIntersecting) => callback([{ target, isIntersecting }]);
      }
      observe() {}
      unobserve() {}
    },
  );
  vi.useFakeTimers({ now: 1_000_000_500 });
  window.api = { generateTOTP: async () => ({ success: true, totp: '1' }), generateNextTOTP: async () => ({ success: true, totp: '2' }) };
  const { container } = render(
    <I18nextProvider i18n={i18n}>
      <OneTimeCodePanel secret="JBSWY3DPEHPK3PXP" />
    </I18nextProvider>,
  );
  await act(async () => vi.advanceTimersByTime(2000));
  expect(texts()).toEqual([[]]); // the bar's seconds; the next code is asked on screen only
  await act(async () => notify(container.firstElementChild, true));
  expect(texts()).toEqual([[['(18s)', 0, 12, 'left']], [['18s', 32, 12, 'right']]]);
});
