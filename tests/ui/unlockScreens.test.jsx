import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { createI18n } from '../../ui/src/i18n/index.js';
import { SetupScreen } from '../../ui/src/features/unlock/SetupScreen.jsx';
import { LoginScreen } from '../../ui/src/features/unlock/LoginScreen.jsx';

let i18n;
beforeAll(() => {
  localStorage.setItem('i18nextLng', 'en');
  i18n = createI18n();
});
beforeEach(() => {
  window.__masterPassword = '';
});
afterEach(async () => {
  cleanup();
  delete window.api;
  window.__masterPassword = '';
  await i18n.changeLanguage('en');
});

const show = (ui) => render(<I18nextProvider i18n={i18n}>{ui}</I18nextProvider>);

function fakeApi(overrides) {
  window.api = {
    listSpaces: vi.fn(async () => []),
    getCurrentSpace: vi.fn(async () => 'default'),
    ...overrides,
  };
  return window.api;
}

describe('SetupScreen', () => {
  const fill = (password, confirmation) => {
    fireEvent.change(screen.getByLabelText('Master Password'), { target: { value: password } });
    fireEvent.change(screen.getByLabelText('Confirm Password'), { target: { value: confirmation } });
  };

  test.each([
    ['the host refuses', { success: false, message: 'master_password_already_set' }, 'A master password is already set'],
    ['the host refuses for an unknown reason', { success: false, message: 'new_code: x' }, 'new_code: x'],
    ['the host answers no reason', { success: false }, 'Initialization failed'],
    ['the call throws', new Error('boom'), 'An error occurred during initialization'],
  ])('shows a message when %s, and keeps the password out of the page', async (_name, answer, text) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    fakeApi({ initialize: vi.fn(async () => (answer instanceof Error ? Promise.reject(answer) : answer)) });
    const onComplete = vi.fn();
    show(<SetupScreen onComplete={onComplete} />);
    fill('p', 'p');
    fireEvent.click(screen.getByRole('button', { name: 'Get Started' }));
    expect((await screen.findByRole('alert')).textContent).toBe(text);
    expect(onComplete).not.toHaveBeenCalled();
    expect(window.__masterPassword).toBe('');
    expect(screen.getByRole('button', { name: 'Get Started' }).disabled).toBe(false);
  });

  test.each([
    ['two different passwords', 'abc', 'abd', 'Passwords do not match', true],
    ['a confirmation not typed yet', 'abc', '', null, true],
    ['the same password twice', 'abc', 'abc', null, false],
  ])('%s: says %j', (_name, password, confirmation, said, off) => {
    fakeApi({});
    show(<SetupScreen onComplete={vi.fn()} />);
    fill(password, confirmation);
    expect(screen.queryByRole('alert')?.textContent ?? null).toBe(said);
    expect(screen.getByRole('button', { name: 'Get Started' }).disabled).toBe(off);
  });

  test('a one-character password is enough', async () => {
    const api = fakeApi({ initialize: vi.fn(async () => ({ success: true, message: 'setup_success' })) });
    const onComplete = vi.fn();
    show(<SetupScreen onComplete={onComplete} />);
    fill('x', 'x');
    fireEvent.click(screen.getByRole('button', { name: 'Get Started' }));
    await waitFor(() => expect(onComplete).toHaveBeenCalled());
    expect(api.initialize).toHaveBeenCalledWith('x');
    expect(window.__masterPassword).toBe('x');
  });
});

describe('LoginScreen', () => {
  test.each([
    ['archive_20250101_093000', 'Current Vault: 20250101_093000'],
    ['default', null],
  ])('current space %s', async (current, line) => {
    fakeApi({ getCurrentSpace: vi.fn(async () => current) });
    show(<LoginScreen onSuccess={vi.fn()} />);
    await act(async () => {});
    expect(screen.queryByText(/^Current Vault:/)?.textContent ?? null).toBe(line);
  });

  // A data file that does not parse blocks unlocking: the host's text says which and why.
  test.each([
    ['a known host error', () => Promise.reject('master_password_not_set'), 'An error occurred during login: No master password has been set'],
    [
      'an unknown host error',
      () => Promise.reject('Failed to parse settings.json: line 1'),
      'An error occurred during login: Failed to parse settings.json: line 1',
    ],
    ['a page error', () => Promise.reject(new Error('boom')), 'An error occurred during login'],
    ['a wrong password', async () => ({ success: false, message: '密码错误' }), 'Wrong password'],
  ])('%s at login is shown', async (_name, login, text) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    fakeApi({ login: vi.fn(login) });
    show(<LoginScreen onSuccess={vi.fn()} />);
    fireEvent.change(screen.getByLabelText('Master Password'), { target: { value: 'x' } });
    fireEvent.click(screen.getByRole('button', { name: 'Unlock Vault' }));
    expect((await screen.findByRole('alert')).textContent).toBe(text);
  });

  test('a failed switch shows its message and leaves the form usable', async () => {
    const api = fakeApi({
      listSpaces: vi.fn(async () => ['archive_1']),
      restoreSpace: vi.fn(async () => ({ success: false, message: 'restore_failed: x' })),
    });
    show(<LoginScreen onSuccess={vi.fn()} />);
    fireEvent.click(await screen.findByRole('button', { name: /^1/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Confirm' }));
    expect((await screen.findByRole('alert')).textContent).toBe('restore_failed: x');
    expect(api.restoreSpace).toHaveBeenCalledWith('archive_1');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole('button', { name: 'Unlock Vault' }).disabled).toBe(false);
  });

  test('deleting the last archived vault hides the list', async () => {
    let names = ['archive_1'];
    const api = fakeApi({
      listSpaces: vi.fn(async () => names),
      deleteSpace: vi.fn(async () => {
        names = [];
        return { success: true };
      }),
    });
    show(<LoginScreen onSuccess={vi.fn()} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Delete 1' }));
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(screen.queryByText('Archived Vaults')).toBeNull());
    expect(api.deleteSpace).toHaveBeenCalledWith('archive_1');
  });

  test('an open two-button dialog follows a change of language', async () => {
    fakeApi({});
    show(<LoginScreen onSuccess={vi.fn()} />);
    fireEvent.click(screen.getByRole('button', { name: 'Having trouble? Forgot password?' }));
    expect(screen.getByRole('button', { name: 'Create New Vault' })).toBeTruthy();
    await act(() => i18n.changeLanguage('zh-CN'));
    expect(screen.getByRole('button', { name: '确认' })).toBeTruthy();
    expect(screen.getByRole('button', { name: '取消' })).toBeTruthy();
  });
});
