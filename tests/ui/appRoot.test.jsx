import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { createI18n } from '../../ui/src/i18n/index.js';
import { AppRoot } from '../../ui/src/app/AppRoot.jsx';

let i18n;
beforeAll(() => {
  localStorage.setItem('i18nextLng', 'en');
  i18n = createI18n();
});
beforeEach(() => {
  vi.useFakeTimers();
  window.__masterPassword = '';
  vi.spyOn(window, 'innerWidth', 'get').mockReturnValue(1200);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.api;
});

const AUTO_LOCK = { enabled: true, timeout: 60000, onMinimize: true, onBlur: false };

function fakeApi(overrides = {}) {
  window.api = {
    checkInitializationStatus: vi.fn(async () => ({ success: true, isInitialized: true })),
    listSpaces: vi.fn(async () => []),
    getCurrentSpace: vi.fn(async () => 'default'),
    login: vi.fn(async () => ({ success: true })),
    logout: vi.fn(async () => null),
    getSettings: vi.fn(async () => ({ success: true, settings: { autoLock: AUTO_LOCK, ui: {} } })),
    getPasswords: vi.fn(async () => [{ id: '1', website: 'example.com', username: 'ann', dataType: 'password' }]),
    getGroups: vi.fn(async () => []),
    generatePassword: vi.fn(async () => 'generated-pw'),
    ...overrides,
  };
  return window.api;
}

const settle = () => act(async () => vi.advanceTimersByTimeAsync(0));

async function start() {
  render(
    <I18nextProvider i18n={i18n}>
      <AppRoot />
    </I18nextProvider>,
  );
  await settle();
}

async function logIn() {
  await start();
  fireEvent.change(screen.getByLabelText('Master Password'), { target: { value: 'pw' } });
  fireEvent.click(screen.getByRole('button', { name: 'Unlock Vault' }));
  await settle();
  await settle();
}

describe('start-up', () => {
  test.each([
    ['an initialised vault', { success: true, isInitialized: true }, 'Welcome Back'],
    ['no vault yet', { success: true, isInitialized: false }, 'Set Master Password'],
    ['a failed check', { success: false, isInitialized: false, message: 'x' }, 'Set Master Password'],
  ])('%s shows %s', async (_name, status, heading) => {
    fakeApi({ checkInitializationStatus: vi.fn(async () => status) });
    await start();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe(heading);
  });

  test('without a command layer the set-up screen shows after about three seconds', async () => {
    render(
      <I18nextProvider i18n={i18n}>
        <AppRoot />
      </I18nextProvider>,
    );
    await act(async () => vi.advanceTimersByTimeAsync(3000));
    expect(screen.queryByRole('heading', { name: 'Set Master Password' })).toBeNull();
    await act(async () => vi.advanceTimersByTimeAsync(200));
    expect(screen.getByRole('heading', { name: 'Set Master Password' })).toBeTruthy();
  });
});

describe('locking', () => {
  test('idle time locks: host session ended, password and entries forgotten, transfer page closed', async () => {
    const api = fakeApi();
    await logIn();
    expect(screen.getByRole('tab', { name: 'Vault', selected: true })).toBeTruthy();
    expect(screen.getByRole('article', { name: 'example.com' })).toBeTruthy();
    expect(window.__masterPassword).toBe('pw');

    fireEvent.click(screen.getByRole('tab', { name: 'Dashboard' }));
    fireEvent.click(screen.getByRole('button', { name: /Start Transfer/ }));
    expect(screen.getByRole('heading', { name: 'Barcode Transfer' })).toBeTruthy();

    await act(async () => vi.advanceTimersByTimeAsync(60000));
    expect(screen.getByRole('heading', { name: 'Welcome Back' })).toBeTruthy();
    expect(window.__masterPassword).toBe('');
    expect(screen.queryByRole('heading', { name: 'Barcode Transfer' })).toBeNull();
    expect(api.logout).toHaveBeenCalledTimes(1);
  });

  test('idle time closes the import preview, which stays closed after the next login', async () => {
    const incoming = { id: 'in-1', website: 'example.com', username: 'ann', type: 'password', password: 'new secret' };
    const analysis = { total: 1, new: [], conflicts: [{ key: 'example.com|ann', imported: incoming, existing: { id: '1' } }], existing: [] };
    fakeApi({
      selectFile: vi.fn(async () => ({ success: true, filePath: '/tmp/in.csv' })),
      importPasswords: vi.fn(async () => ({ success: true, requiresPreview: true, analysis })),
    });
    await logIn();
    fireEvent.click(screen.getByRole('tab', { name: 'Dashboard' }));
    fireEvent.click(screen.getByRole('button', { name: /Import Data/ }));
    fireEvent.click(screen.getByRole('radio', { name: 'CSV File' }));
    fireEvent.click(screen.getByRole('button', { name: 'Start Import' }));
    await settle();
    expect(screen.getByRole('dialog', { name: 'Import Preview' })).toBeTruthy();

    await act(async () => vi.advanceTimersByTimeAsync(60000));
    expect(screen.getByRole('heading', { name: 'Welcome Back' })).toBeTruthy();
    expect(screen.queryByRole('dialog', { name: 'Import Preview' })).toBeNull();
    fireEvent.change(screen.getByLabelText('Master Password'), { target: { value: 'pw' } });
    fireEvent.click(screen.getByRole('button', { name: 'Unlock Vault' }));
    await settle();
    await settle();
    expect(screen.queryByRole('dialog', { name: 'Import Preview' })).toBeNull();
  });

  test('logout ends the host session and locks even when the host fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const api = fakeApi({ logout: vi.fn(() => Promise.reject('internal_error: x')) });
    await logIn();
    fireEvent.click(screen.getByRole('button', { name: 'Logout' }));
    await settle();
    expect(api.logout).toHaveBeenCalled();
    expect(screen.getByRole('heading', { name: 'Welcome Back' })).toBeTruthy();
    expect(window.__masterPassword).toBe('');
  });

  test.each([
    ['auto-lock off', { ...AUTO_LOCK, enabled: false }],
    ['a zero timeout', { ...AUTO_LOCK, timeout: 0 }],
  ])('%s never locks', async (_name, autoLock) => {
    fakeApi({ getSettings: vi.fn(async () => ({ success: true, settings: { autoLock } })) });
    await logIn();
    await act(async () => vi.advanceTimersByTimeAsync(10 * 3600 * 1000));
    expect(screen.getByRole('tab', { name: 'Vault', selected: true })).toBeTruthy();
  });

  const hide = () => {
    vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
    document.dispatchEvent(new Event('visibilitychange'));
  };
  const blur = () => window.dispatchEvent(new Event('blur'));
  test.each([
    ['minimised, lock on minimise on', { onMinimize: true, onBlur: false }, hide, true],
    ['minimised, lock on minimise off', { onMinimize: false, onBlur: true }, hide, false],
    ['focus lost, lock on blur on', { onMinimize: false, onBlur: true }, blur, true],
    ['focus lost, lock on blur off', { onMinimize: true, onBlur: false }, blur, false],
  ])('%s: locks %s', async (_name, switches, act_, locks) => {
    const api = fakeApi({ getSettings: vi.fn(async () => ({ success: true, settings: { autoLock: { ...AUTO_LOCK, ...switches }, ui: {} } })) });
    await logIn();
    act_();
    await act(async () => vi.advanceTimersByTimeAsync(300));
    expect(screen.queryByRole('heading', { name: 'Welcome Back' }) !== null).toBe(locks);
    expect(api.logout).toHaveBeenCalledTimes(locks ? 1 : 0);
  });

  test('an unreadable settings record leaves auto-lock off', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    fakeApi({ getSettings: vi.fn(async () => ({ success: false, message: 'not_authenticated' })) });
    await logIn();
    await act(async () => vi.advanceTimersByTimeAsync(3 * 3600 * 1000));
    expect(screen.getByRole('tab', { name: 'Vault', selected: true })).toBeTruthy();
  });
});

describe('settings', () => {
  test('the settings read at unlock never undoes a change stored while it was on its way', async () => {
    let answerLoad;
    const stale = { autoLock: AUTO_LOCK, ui: { hideSensitiveButtons: true } };
    const stored = { autoLock: AUTO_LOCK, ui: { hideSensitiveButtons: false } };
    fakeApi({
      // The root's read at unlock is answered last; the settings screen's own read at once.
      getSettings: vi
        .fn()
        .mockImplementationOnce(() => new Promise((resolve) => (answerLoad = resolve)))
        .mockImplementation(async () => ({ success: true, settings: stale })),
      updateSetting: vi.fn(async () => ({ success: true, settings: stored })),
    });
    await logIn();
    fireEvent.click(screen.getByRole('tab', { name: 'Settings' }));
    await settle();
    fireEvent.click(screen.getByRole('switch', { name: 'Hide Sensitive Buttons' }));
    await settle();
    expect(screen.getByRole('button', { name: 'Danger Zone' })).toBeTruthy();
    await act(async () => answerLoad({ success: true, settings: stale }));
    await settle();
    expect(screen.getByRole('switch', { name: 'Hide Sensitive Buttons' }).getAttribute('aria-checked')).toBe('false');
    expect(screen.getByRole('button', { name: 'Danger Zone' })).toBeTruthy();
  });
});

describe('screens', () => {
  test('a failing screen is contained by its boundary; the navigation stays', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const quiet = (e) => e.preventDefault(); // React rethrows render errors to the window in development
    window.addEventListener('error', quiet);
    fakeApi({ getPasswords: vi.fn(async () => [{ id: '1', website: { not: 'text' } }]) });
    await logIn();
    window.removeEventListener('error', quiet);
    expect(screen.getByRole('alert').textContent).toMatch(/^Error: /);
    fireEvent.click(screen.getByRole('tab', { name: 'Settings' }));
    expect(screen.getByLabelText('Language')).toBeTruthy();
  });
});
