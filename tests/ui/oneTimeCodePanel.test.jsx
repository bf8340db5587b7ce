import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import { act, cleanup, render, screen, within } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { createI18n } from '../../ui/src/i18n/index.js';
import { MERGE_MS, easeOutTimeFor, moveBar, moveSteps, stopBar } from '../../ui/src/features/vault/totp/barMotion.js';
import { countdownBar, stepAt } from '../../ui/src/features/vault/totp/codeClock.js';
import { OneTimeCodePanel } from '../../ui/src/features/vault/totp/OneTimeCodePanel.jsx';

let i18n;
beforeAll(() => {
  localStorage.setItem('i18nextLng', 'en');
  i18n = createI18n();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  delete window.api;
});

const show = (ui) => render(<I18nextProvider i18n={i18n}>{ui}</I18nextProvider>);
const flush = () => act(async () => {});

describe('the 30-second clock', () => {
  test.each([
    // [time in ms, step, seconds left, bar width %, gradient start]
    [0, 0, 30, 100, '#10b981'],
    [17_000, 0, 13, (13 / 30) * 100, '#f59e0b'],
    [29_999, 0, 1, (1 / 30) * 100, '#ef4444'],
    [30_000, 1, 30, 100, '#10b981'],
    [39_000, 1, 21, 70, '#10b981'],
    [40_000, 1, 20, (20 / 30) * 100, '#f59e0b'],
    [49_000, 1, 11, (11 / 30) * 100, '#f59e0b'],
    [50_000, 1, 10, (10 / 30) * 100, '#ef4444'],
    [1_111_111_109_000, 37_037_036, 1, (1 / 30) * 100, '#ef4444'],
  ])('at %i ms: step %i, %i s left', (ms, step, secondsLeft, width, from) => {
    expect(stepAt(ms)).toEqual({ step, secondsLeft });
    const bar = countdownBar(secondsLeft);
    expect(bar.width).toBeCloseTo(width, 6);
    expect(bar.from).toBe(from);
  });
});

// Host answers under the test's control: each request waits until the test resolves it.
function heldApi() {
  const pending = [];
  const method = (kind) =>
    vi.fn(
      (secret) =>
        new Promise((resolve) => {
          pending.push({ kind, secret, resolve });
        }),
    );
  window.api = { generateTOTP: method('current'), generateNextTOTP: method('next') };
  return pending;
}

const answer = (request, totp) => act(async () => request.resolve({ success: true, totp }));
const shownCode = () => screen.getByRole('button', { name: 'Current code' }).textContent;

describe('OneTimeCodePanel', () => {
  test('without a secret it only says so and asks nothing', () => {
    const pending = heldApi();
    show(<OneTimeCodePanel secret="" />);
    expect(screen.getByText('No MFA secret configured')).toBeTruthy();
    expect(pending).toEqual([]);
  });

  test('asks both codes with the secret as typed; at the next step the next code moves up and only the new next is asked', async () => {
    vi.useFakeTimers({ now: 1_111_111_108_000 });
    const pending = heldApi();
    show(<OneTimeCodePanel secret=" gezdgnbvgy3tqojq " issuer="Example" accountName="alice" />);
    expect(shownCode()).toBe('...');
    expect(pending.map((p) => [p.kind, p.secret])).toEqual([
      ['current', ' gezdgnbvgy3tqojq '],
      ['next', ' gezdgnbvgy3tqojq '],
    ]);
    await answer(pending[0], '081804');
    await answer(pending[1], '050471');
    expect(shownCode()).toBe('081804');
    expect(screen.getByText('050471 (2s)')).toBeTruthy();
    expect(screen.getByText('For Example - alice')).toBeTruthy();

    await act(async () => vi.advanceTimersByTime(1000));
    expect(pending).toHaveLength(2);
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('1');
    await act(async () => vi.advanceTimersByTime(1000));
    expect(pending.map((p) => p.kind)).toEqual(['current', 'next', 'next']);
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('30');
    expect(shownCode()).toBe('050471');
    await answer(pending[2], '266241');
    expect(screen.getByText('266241 (30s)')).toBeTruthy();

    // When the next code has not come by the following step, both are asked again.
    await act(async () => vi.advanceTimersByTime(60_000));
    expect(pending.slice(3).map((p) => p.kind)).toEqual(['next', 'current', 'next']);
  });

  test('an answer of an earlier step that arrives late does not replace the newer code', async () => {
    vi.useFakeTimers({ now: 29_500 });
    const pending = heldApi();
    show(<OneTimeCodePanel secret="JBSWY3DPEHPK3PXP" />);
    await act(async () => vi.advanceTimersByTime(600));
    expect(pending).toHaveLength(4);
    await answer(pending[2], '222222');
    await answer(pending[3], '333333');
    await answer(pending[0], '111111');
    await answer(pending[1], '999999');
    expect(shownCode()).toBe('222222');
    expect(screen.getByText(/^333333/)).toBeTruthy();
  });

  test('a changed secret starts over and ignores the old secret\'s answers', async () => {
    const pending = heldApi();
    const { rerender } = show(<OneTimeCodePanel secret="AAAA" />);
    rerender(
      <I18nextProvider i18n={i18n}>
        <OneTimeCodePanel secret="AAAAB" />
      </I18nextProvider>,
    );
    expect(pending.map((p) => p.secret)).toEqual(['AAAA', 'AAAA', 'AAAAB', 'AAAAB']);
    await answer(pending[2], '654321');
    await answer(pending[0], '123456');
    expect(shownCode()).toBe('654321');
  });

  test.each([
    ['a refused answer', () => ({ generateTOTP: async () => ({ success: false, message: 'decode_secret_failed' }), generateNextTOTP: async () => ({ success: false, message: 'x' }) }), 'ERROR', 'ERROR'],
    ['a thrown error', () => ({ generateTOTP: async () => { throw new Error('boom'); }, generateNextTOTP: async () => ({ success: true, totp: '000001' }) }), 'ERROR', '000001'],
    ['no command layer', () => undefined, 'API_ERROR', 'API_ERROR'],
    ['a command layer without the methods', () => ({}), 'API_ERROR', 'API_ERROR'],
  ])('%s shows its code text', async (_, api, current, next) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    window.api = api();
    show(<OneTimeCodePanel secret="JBSWY3DPEHPK3PXP" />);
    await flush();
    expect(shownCode()).toBe(current);
    expect(screen.getByText(new RegExp(`^${next} \\(`))).toBeTruthy();
    if (current === 'ERROR' && next !== 'ERROR') expect(error).toHaveBeenCalledWith('生成 TOTP 失败:', expect.any(Error));
  });

  test('the default issuer and account ask to keep the clock in sync', async () => {
    window.api = { generateTOTP: async () => ({ success: true, totp: '1' }), generateNextTOTP: async () => ({ success: true, totp: '2' }) };
    show(<OneTimeCodePanel secret="JBSWY3DPEHPK3PXP" />);
    await flush();
    expect(screen.getByText("Make sure this device's clock is accurate")).toBeTruthy();
    expect(screen.getByLabelText('MFA secret').textContent).toBe('•'.repeat(16));
    await act(async () => screen.getByRole('button', { name: 'Show' }).click());
    expect(screen.getByLabelText('MFA secret').textContent).toBe('JBSWY3DPEHPK3PXP');
  });
});

// The browser's view of what is on screen, under the test's control.
function fakeScreen() {
  const observed = new Set();
  let notify = null;
  class FakeObserver {
    constructor(callback) {
      notify = (records) => callback(records, this);
    }
    observe(element) {
      observed.add(element);
    }
    unobserve(element) {
      observed.delete(element);
    }
    disconnect() {
      observed.clear();
    }
  }
  vi.stubGlobal('IntersectionObserver', FakeObserver);
  return {
    observed,
    show: (element, isIntersecting) => act(async () => notify([{ target: element, isIntersecting }])),
  };
}

const panelOf = (name) => screen.getByTestId(name).firstElementChild;

describe('many panels', () => {
  test('share one timer, which ends with the last panel', async () => {
    vi.useFakeTimers({ now: 1_000_500 });
    heldApi();
    const { unmount } = show(
      <>
        {['A', 'B', 'C'].map((secret) => <OneTimeCodePanel key={secret} secret={`${secret}AAAAAAA`} />)}
      </>,
    );
    expect(vi.getTimerCount()).toBe(1);
    await act(async () => vi.advanceTimersByTime(2000));
    expect(vi.getTimerCount()).toBe(1);
    expect(screen.getAllByText('18s')).toHaveLength(3);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  test('ask the host only while on screen, and only for a step they hold no codes for', async () => {
    vi.useFakeTimers({ now: 60_000 });
    const pending = heldApi();
    const view = fakeScreen();
    show(
      <>
        <div data-testid="first"><OneTimeCodePanel secret="FIRSTAAA" /></div>
        <div data-testid="second"><OneTimeCodePanel secret="SECONDAA" /></div>
      </>,
    );
    const [first, second] = [panelOf('first'), panelOf('second')];
    expect(view.observed).toEqual(new Set([first, second]));
    await flush();
    expect(pending).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);

    await view.show(first, true);
    expect(pending.map((p) => [p.kind, p.secret])).toEqual([['current', 'FIRSTAAA'], ['next', 'FIRSTAAA']]);
    await answer(pending[0], '111111');
    await answer(pending[1], '222222');

    // Off screen the panel neither ticks nor asks, through two steps.
    await view.show(first, false);
    expect(vi.getTimerCount()).toBe(0);
    await act(async () => vi.advanceTimersByTime(65_000));
    expect(pending).toHaveLength(2);

    // Back on screen in a later step it asks both; scrolled off and on within the step, nothing.
    await view.show(first, true);
    expect(pending.slice(2).map((p) => p.kind)).toEqual(['current', 'next']);
    await view.show(first, false);
    await view.show(first, true);
    expect(pending).toHaveLength(4);
    expect(screen.getAllByText('25s')).toHaveLength(1);

    // Coming on screen right after the step the panel holds: the held next code is shown.
    await answer(pending[2], '333333');
    await answer(pending[3], '444444');
    await view.show(first, false);
    await act(async () => vi.advanceTimersByTime(25_000));
    await view.show(first, true);
    expect(pending.slice(4).map((p) => p.kind)).toEqual(['next']);
    expect(within(first).getByRole('button', { name: 'Current code' }).textContent).toBe('444444');
    expect(pending.every((p) => p.secret === 'FIRSTAAA')).toBe(true);
  });
});

describe('the bars’ motion', () => {
  // Half the way of CSS's ease-out (cubic-bezier(0, 0, 0.58, 1)) is reached at u = 0.5 of its
  // curve: x = 3 · 0.5 · 0.25 · 0.58 + 0.125 = 0.3425 of the time.
  test('an eased move reaches half its way at 34.25 % of its second and its end at the second', () => {
    expect(easeOutTimeFor(0.5)).toBeCloseTo(0.3425, 6);
    expect([easeOutTimeFor(0), easeOutTimeFor(1)]).toEqual([0, 1]);
  });

  test.each([
    // [from, to, steps of a sixtieth of the bar]
    ['a second of the countdown', 20 / 30, 19 / 30, 2],
    ['a move under a step', 0.5, 0.499, 1],
    ['a step and a bit', 0, 1.1 / 60, 2],
    ['the refill at a new step', 1 / 30, 1, 58],
  ])('%s: one step every sixtieth of the bar, at least one', (_name, from, to, count) => {
    const steps = moveSteps(from, to, 5000);
    expect(steps).toHaveLength(count);
    expect(steps.at(-1)).toEqual({ at: 6000, share: to });
    for (let k = 1; k < steps.length; k += 1) {
      expect(steps[k].at).toBeGreaterThan(steps[k - 1].at);
      expect(Math.sign(steps[k].share - steps[k - 1].share)).toBe(Math.sign(to - from));
    }
  });

  const barIn = () => {
    const bar = document.createElement('div');
    document.body.append(bar);
    return bar;
  };

  const filled = (...bars) => bars.map((bar) => bar.style.transform);
  const scale = (bar) => Number(/^scaleX\((.+)\)$/.exec(bar.style.transform)[1]);

  test('bars take their first share at once, then step to a new one over a second on one shared timer', () => {
    vi.useFakeTimers();
    const [a, b] = [barIn(), barIn()];
    moveBar(a, 1);
    moveBar(b, 1);
    expect(filled(a, b)).toEqual(['scaleX(1)', 'scaleX(1)']);
    expect(vi.getTimerCount()).toBe(0);

    moveBar(a, 0.5);
    moveBar(b, 0.5);
    expect(vi.getTimerCount()).toBe(1);
    expect(filled(a)).toEqual(['scaleX(1)']);
    vi.advanceTimersByTime(343);
    expect(filled(a, b)).toEqual(['scaleX(0.75)', 'scaleX(0.75)']);
    // The last step waits MERGE_MS for a next move that would draw it.
    vi.advanceTimersByTime(657 + MERGE_MS);
    expect(filled(a, b)).toEqual(['scaleX(0.5)', 'scaleX(0.5)']);
    expect(vi.getTimerCount()).toBe(0);
    stopBar(a);
    stopBar(b);
  });

  test('a new share during a move starts from the step drawn; a stopped bar leaves no timer', () => {
    vi.useFakeTimers();
    const bar = barIn();
    moveBar(bar, 1);
    moveBar(bar, 0);
    vi.advanceTimersByTime(343);
    expect(filled(bar)).toEqual(['scaleX(0.5)']);
    moveBar(bar, 1);
    vi.advanceTimersByTime(343);
    expect(filled(bar)).toEqual(['scaleX(0.75)']);
    stopBar(bar);
    expect(vi.getTimerCount()).toBe(0);
  });

  // The tick that starts the next second's move comes about a second after the one before,
  // a little before or after the last move's end: that end is then drawn by the next move, in
  // its frame, and never takes a frame of its own.
  test.each([-40, 1, 20, MERGE_MS - 1])('a next move %i ms from the last one’s end draws that end itself', (offset) => {
    vi.useFakeTimers();
    const bar = barIn();
    moveBar(bar, 30 / 30);
    moveBar(bar, 29 / 30);
    vi.advanceTimersByTime(1000 + offset);
    expect(scale(bar)).toBeCloseTo(29.5 / 30, 9);
    moveBar(bar, 28 / 30);
    expect(scale(bar)).toBeCloseTo(29 / 30, 9);
    vi.advanceTimersByTime(343);
    expect(scale(bar)).toBeCloseTo(28.5 / 30, 9);
    vi.advanceTimersByTime(657 + MERGE_MS);
    expect(scale(bar)).toBeCloseTo(28 / 30, 9);
    expect(vi.getTimerCount()).toBe(0);
    stopBar(bar);
  });
});
