import { afterEach, describe, expect, test, vi } from 'vitest';
import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { useState } from 'react';
import { I18nextProvider } from 'react-i18next';
import { createI18n } from '../../ui/src/i18n/index.js';
import { PasswordPrompt } from '../../ui/src/components/PasswordPrompt.jsx';
import { XMarkIcon } from '@heroicons/react/24/outline';
import { CopyButton } from '../../ui/src/components/CopyButton.jsx';
import { maskIcon, svgMarkup } from '../../ui/src/components/maskIcon.jsx';
import { Tabs } from '../../ui/src/components/Tabs.jsx';
import { TabsList } from '../../ui/src/components/TabsList.jsx';
import { TabTrigger } from '../../ui/src/components/TabTrigger.jsx';
import { useAutoLock, useWindowLock } from '../../ui/src/hooks/useAutoLock.js';
import { installKeyboardGuard } from '../../ui/src/app/keyboardGuard.js';
import { useEscapeKey } from '../../ui/src/hooks/useEscapeKey.js';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const i18n = createI18n();
const inEnglish = (ui) => <I18nextProvider i18n={i18n}>{ui}</I18nextProvider>;

describe('PasswordPrompt', () => {
  test.each([
    ['  ', false, null],
    [' abc ', true, ' abc '],
  ])('typed %j: confirmable %s', (typed, enabled, confirmed) => {
    const onConfirm = vi.fn();
    const onClose = vi.fn();
    render(inEnglish(<PasswordPrompt isOpen onClose={onClose} onConfirm={onConfirm} />));
    const field = screen.getByLabelText('Password');
    fireEvent.change(field, { target: { value: typed } });
    expect(screen.getByRole('button', { name: 'Confirm' }).disabled).toBe(!enabled);
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(onConfirm.mock.calls).toEqual(confirmed === null ? [] : [[confirmed]]);
    expect(onClose).toHaveBeenCalledTimes(confirmed === null ? 0 : 1);
  });

  test.each([
    ['the same text twice', 'new pw', 'new pw', true],
    ['two different texts', 'new pw', 'new pv', false],
    ['the second not typed', 'new pw', '', false],
  ])('a new password typed twice: %s', (_name, first, second, confirmable) => {
    const onConfirm = vi.fn();
    render(inEnglish(<PasswordPrompt isOpen twice onClose={vi.fn()} onConfirm={onConfirm} />));
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: first } });
    fireEvent.change(screen.getByLabelText('Password again'), { target: { value: second } });
    expect(screen.getByRole('button', { name: 'Confirm' }).disabled).toBe(!confirmable);
    expect(screen.queryByRole('alert')?.textContent ?? null).toBe(second !== '' && !confirmable ? 'The two passwords do not match' : null);
    fireEvent.keyDown(screen.getByLabelText('Password again'), { key: 'Enter' });
    expect(onConfirm.mock.calls).toEqual(confirmable ? [[first]] : []);
  });

  test('Escape cancels and clears the field', () => {
    const onClose = vi.fn();
    const { rerender } = render(inEnglish(<PasswordPrompt isOpen onClose={onClose} onConfirm={vi.fn()} title="T" />));
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'secret' } });
    fireEvent.keyDown(screen.getByLabelText('Password'), { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    rerender(inEnglish(<PasswordPrompt isOpen onClose={onClose} onConfirm={vi.fn()} title="T" />));
    expect(screen.getByLabelText('Password').value).toBe('');
  });
});

describe('CopyButton', () => {
  test('each click copies and starts its own two-second timer', async () => {
    vi.useFakeTimers();
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const onCopy = vi.fn();
    render(inEnglish(<CopyButton text="s3cret" label="Copy" onCopy={onCopy} />));
    await act(async () => fireEvent.click(screen.getByRole('button')));
    await act(async () => vi.advanceTimersByTime(1000));
    await act(async () => fireEvent.click(screen.getByRole('button')));
    expect(writeText.mock.calls).toEqual([['s3cret'], ['s3cret']]);
    expect(onCopy).toHaveBeenCalledTimes(2);
    await act(async () => vi.advanceTimersByTime(999));
    expect(screen.getByRole('button').textContent).toBe('Copied');
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.getByRole('button').textContent).toBe('Copy');
  });

  test('a button that goes away leaves no timer behind', async () => {
    vi.useFakeTimers();
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: vi.fn().mockResolvedValue(undefined) }, configurable: true });
    const { unmount } = render(<CopyButton text="s3cret" label="Copy" />);
    await act(async () => fireEvent.click(screen.getByRole('button')));
    await act(async () => fireEvent.click(screen.getByRole('button')));
    expect(vi.getTimerCount()).toBe(2);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('Tabs', () => {
  function Owner({ follow }) {
    const [view, setView] = useState('a');
    return (
      <Tabs defaultValue={view} onChange={(v) => follow && setView(v)}>
        <TabsList variant="line">
          <TabTrigger tabValue="a">A</TabTrigger>
          <TabTrigger tabValue="b">B</TabTrigger>
        </TabsList>
      </Tabs>
    );
  }
  const selected = () => screen.getAllByRole('tab').filter((t) => t.getAttribute('aria-selected') === 'true').map((t) => t.textContent);

  test.each([
    [true, ['B']],
    [false, ['A']],
  ])('with an owner that follows: %s, a click on B leaves %j selected', (follow, expected) => {
    render(<Owner follow={follow} />);
    fireEvent.click(screen.getByRole('tab', { name: 'B' }));
    expect(selected()).toEqual(expected);
  });
});

describe('useAutoLock', () => {
  function setup({ active = true, timeout = 60000 } = {}) {
    vi.useFakeTimers();
    vi.setSystemTime(0);
    const onLock = vi.fn();
    const hook = renderHook((props) => useAutoLock(props), { initialProps: { active, timeout, onLock } });
    return { onLock, hook };
  }

  test('locks after the timeout without input', () => {
    const { onLock } = setup();
    vi.advanceTimersByTime(59999);
    expect(onLock).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(onLock).toHaveBeenCalledTimes(1);
  });

  test('a mouse moved every 400 ms keeps the vault unlocked', () => {
    const { onLock } = setup();
    for (let t = 0; t < 180000; t += 400) {
      vi.advanceTimersByTime(400);
      document.dispatchEvent(new MouseEvent('mousemove'));
    }
    expect(onLock).not.toHaveBeenCalled();
  });

  test('events within 500 ms of the last counted one do not restart the timer', () => {
    const { onLock } = setup({ timeout: 1000 });
    vi.advanceTimersByTime(600);
    document.dispatchEvent(new MouseEvent('mousemove')); // counted at 600: lock due at 1600
    vi.advanceTimersByTime(300);
    document.dispatchEvent(new MouseEvent('mousemove')); // 900: ignored
    vi.advanceTimersByTime(700);
    expect(onLock).toHaveBeenCalledTimes(1);
  });

  test('scrolling inside an inner container counts as activity', () => {
    const { onLock } = setup({ timeout: 1000 });
    const inner = document.createElement('div');
    document.body.append(inner);
    vi.advanceTimersByTime(900);
    inner.dispatchEvent(new Event('scroll', { bubbles: false }));
    vi.advanceTimersByTime(900);
    expect(onLock).not.toHaveBeenCalled();
    vi.advanceTimersByTime(100);
    expect(onLock).toHaveBeenCalledTimes(1);
    inner.remove();
  });

  test.each([
    [{ active: false, timeout: 1000 }],
    [{ active: true, timeout: 0 }],
    [{ active: true, timeout: -5 }],
  ])('never locks with %j', (props) => {
    const { onLock } = setup(props);
    vi.advanceTimersByTime(10 ** 7);
    expect(onLock).not.toHaveBeenCalled();
  });

  test('turning it off removes the timer and the listeners', () => {
    const { onLock, hook } = setup({ timeout: 1000 });
    hook.rerender({ active: false, timeout: 1000, onLock });
    vi.advanceTimersByTime(5000);
    document.dispatchEvent(new MouseEvent('mousemove'));
    vi.advanceTimersByTime(5000);
    expect(onLock).not.toHaveBeenCalled();
  });
});

describe('useWindowLock', () => {
  test.each([
    ['the user leaves the window', false, 1],
    ['one of the page\'s own dialogs takes the focus', true, 0],
  ])('blur while %s: %i locks', (_name, dialog, locks) => {
    const onLock = vi.fn();
    renderHook(() => useWindowLock({ active: true, onMinimize: false, onBlur: true, onLock, isDialogOpen: () => dialog }));
    window.dispatchEvent(new Event('blur'));
    expect(onLock).toHaveBeenCalledTimes(locks);
  });

  test('a page hidden only for a moment, as when it unloads, is not locked', () => {
    vi.useFakeTimers();
    const onLock = vi.fn();
    let state = 'hidden';
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => state);
    const hook = renderHook(() => useWindowLock({ active: true, onMinimize: true, onBlur: false, onLock }));
    document.dispatchEvent(new Event('visibilitychange'));
    vi.advanceTimersByTime(100);
    state = 'visible';
    vi.advanceTimersByTime(1000);
    expect(onLock).not.toHaveBeenCalled();
    state = 'hidden';
    document.dispatchEvent(new Event('visibilitychange'));
    hook.unmount();
    vi.advanceTimersByTime(1000);
    expect(onLock).not.toHaveBeenCalled();
  });

  test('a locked page is not locked again', () => {
    const onLock = vi.fn();
    renderHook(() => useWindowLock({ active: false, onMinimize: true, onBlur: true, onLock }));
    window.dispatchEvent(new Event('blur'));
    document.dispatchEvent(new Event('visibilitychange'));
    expect(onLock).not.toHaveBeenCalled();
  });
});

describe('keyboard guard', () => {
  test.each([
    ['input', 'Backspace', false],
    ['textarea', 'Delete', false],
    ['input', 'a', true],
    ['div', 'Backspace', true],
  ])('%s %s reaches later listeners: %s', (tag, key, reaches) => {
    const remove = installKeyboardGuard(window);
    const element = document.createElement(tag);
    document.body.append(element);
    const seen = vi.fn();
    document.addEventListener('keydown', seen);
    window.addEventListener('keydown', seen, true);
    element.addEventListener('keydown', seen);
    const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
    element.dispatchEvent(event);
    expect(seen).toHaveBeenCalledTimes(reaches ? 3 : 0);
    expect(event.defaultPrevented).toBe(false);
    document.removeEventListener('keydown', seen);
    window.removeEventListener('keydown', seen, true);
    element.remove();
    remove();
  });
});

describe('useEscapeKey', () => {
  const press = (target = document.body) => fireEvent.keyDown(target, { key: 'Escape' });

  test('Escape closes only the dialog opened last, then the one below', () => {
    const below = vi.fn();
    const above = vi.fn();
    renderHook(() => useEscapeKey(true, below));
    const top = renderHook(() => useEscapeKey(true, above));
    press();
    expect([below.mock.calls.length, above.mock.calls.length]).toEqual([0, 1]);
    top.unmount();
    press();
    expect([below.mock.calls.length, above.mock.calls.length]).toEqual([1, 1]);
  });

  test('a field that handles Escape itself keeps it, and a closed dialog hears nothing', () => {
    const onEscape = vi.fn();
    const { rerender } = renderHook(({ active }) => useEscapeKey(active, onEscape), { initialProps: { active: true } });
    const field = document.createElement('input');
    field.addEventListener('keydown', (e) => e.preventDefault());
    document.body.append(field);
    press(field);
    expect(onEscape).not.toHaveBeenCalled();
    field.remove();
    rerender({ active: false });
    press();
    expect(onEscape).not.toHaveBeenCalled();
  });
});

describe('icons drawn as masks', () => {
  test('a Heroicons outline becomes its own markup, drawn in black, with nothing for assistive technology', () => {
    // The outline's source, with its attribute names as SVG spells them.
    expect(svgMarkup(XMarkIcon.render({}, null))).toBe(
      '<svg xmlns="http://www.w3.org/2000/svg" fill="none" viewBox="0 0 24 24" stroke-width="1.5" stroke="#000">' +
        '<path stroke-linecap="round" stroke-linejoin="round" d="M6 18 18 6M6 6l12 12"></path></svg>',
    );
  });

  test('one element per icon, whose class carries the drawing, made once for every use', () => {
    const Close = maskIcon(XMarkIcon);
    expect(maskIcon(XMarkIcon)).toBe(Close);
    const { container } = render(<><Close className="h-4 w-4" /><Close /></>);
    const [small, large] = container.children;
    expect(container.querySelector('svg')).toBeNull();
    expect(small.getAttribute('aria-hidden')).toBe('true');
    expect(large.className).toMatch(/^mask-icon mask-icon-\d+ h-5 w-5$/);
    const own = small.className.split(' ')[1];
    expect(large.className.split(' ')[1]).toBe(own);
    const rule = [...document.querySelector('style[data-mask-icons]').sheet.cssRules].find((r) => r.selectorText === `.${own}`);
    expect(decodeURIComponent(rule.cssText)).toContain('d="M6 18 18 6M6 6l12 12"');
  });
});
