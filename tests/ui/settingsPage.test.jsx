import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { createI18n } from '../../ui/src/i18n/index.js';
import { SettingsPage } from '../../ui/src/features/settings/SettingsPage.jsx';
import { TypedConfirmDialog } from '../../ui/src/features/settings/TypedConfirmDialog.jsx';
import { DEFAULT_SETTINGS } from '../../ui/src/features/settings/settingsRules.js';

let i18n;
beforeAll(() => {
  localStorage.setItem('i18nextLng', 'en');
  i18n = createI18n();
});
beforeEach(() => {
  vi.spyOn(window, 'innerWidth', 'get').mockReturnValue(1200);
  window.alert = vi.fn();
  window.confirm = vi.fn(async () => true);
});
afterEach(() => {
  cleanup();
  delete window.api;
});

const show = (ui) => render(<I18nextProvider i18n={i18n}>{ui}</I18nextProvider>);
const clone = (value) => JSON.parse(JSON.stringify(value));

// A promise with its resolve and reject at hand, to answer a call when the test says so.
function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function fakeApi(overrides = {}) {
  window.api = {
    getAppInfo: vi.fn(async () => ({ name: 'korvane', version: '2.0.11' })),
    getSettings: vi.fn(async () => ({ success: true, settings: clone(DEFAULT_SETTINGS) })),
    updateSetting: vi.fn(),
    resetSettings: vi.fn(),
    clearPasswords: vi.fn(),
    resetAllData: vi.fn(),
    changeMasterPassword: vi.fn(async () => ({ success: false, message: '功能开发中' })),
    ...overrides,
  };
  return window.api;
}

const switchNamed = (name) => screen.getByRole('switch', { name });
const checked = (name) => switchNamed(name).getAttribute('aria-checked');
const withUi = (changes) => ({ ...clone(DEFAULT_SETTINGS), ui: { ...DEFAULT_SETTINGS.ui, ...changes } });

describe('changing a setting', () => {
  test('the change shows at once, its whole section is sent and the reply goes to the root', async () => {
    const call = deferred();
    const api = fakeApi({ updateSetting: vi.fn(() => call.promise) });
    const onSettingsUpdate = vi.fn();
    show(<SettingsPage settings={clone(DEFAULT_SETTINGS)} onSettingsUpdate={onSettingsUpdate} />);
    fireEvent.click(switchNamed('Show Password Strength'));
    expect(checked('Show Password Strength')).toBe('false');
    expect(api.updateSetting).toHaveBeenCalledWith('ui', { ...DEFAULT_SETTINGS.ui, showPasswordStrength: false });

    const stored = withUi({ showPasswordStrength: false });
    await act(async () => call.resolve({ success: true, settings: stored }));
    expect(onSettingsUpdate).toHaveBeenCalledWith(stored);
    expect(checked('Show Password Strength')).toBe('false');
  });

  test.each([
    ['a failure reply', (call) => call.resolve({ success: false, message: 'apply_setting_failed: x' }), 'apply_setting_failed: x'],
    ['a thrown error', (call) => call.reject(new Error('gone')), new Error('gone')],
  ])('%s puts the stored value back and is logged', async (_name, answer, logged) => {
    const call = deferred();
    fakeApi({ updateSetting: vi.fn(() => call.promise) });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const onSettingsUpdate = vi.fn();
    show(<SettingsPage settings={clone(DEFAULT_SETTINGS)} onSettingsUpdate={onSettingsUpdate} />);
    fireEvent.click(switchNamed('Hide Sensitive Buttons'));
    expect(checked('Hide Sensitive Buttons')).toBe('false');
    await act(async () => answer(call));
    expect(checked('Hide Sensitive Buttons')).toBe('true');
    expect(onSettingsUpdate).not.toHaveBeenCalled();
    expect(error).toHaveBeenCalledWith('保存设置失败:', logged);
  });

  test('a refusal that arrives after a later success shows what the host stored', async () => {
    const first = deferred();
    const second = deferred();
    fakeApi({ updateSetting: vi.fn().mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise) });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    show(<SettingsPage settings={clone(DEFAULT_SETTINGS)} onSettingsUpdate={vi.fn()} />);
    fireEvent.click(switchNamed('Show Password Strength'));
    fireEvent.click(switchNamed('Enable Pagination'));
    const stored = withUi({ showPasswordStrength: false, pagination: { enabled: true, pageSize: 20 } });
    await act(async () => second.resolve({ success: true, settings: stored }));
    await act(async () => first.resolve({ success: false, message: 'refused' }));
    expect(checked('Show Password Strength')).toBe('false');
    expect(checked('Enable Pagination')).toBe('true');
  });

  // A refused length comes back at once; the note under the field says why.
  test.each([
    ['a cleared field', '', null, 'The length cannot be empty, so the stored length 16 is kept'],
    [
      'a length the host refuses',
      '3',
      3,
      'The change was not saved: The setting could not be saved: The value is not valid: below 4',
    ],
  ])('%s reverts and says why', async (_name, typed, sent, note) => {
    fakeApi({
      updateSetting: vi.fn(async () => ({ success: false, message: 'apply_setting_failed: invalid_passwordGenerator_format: below 4' })),
    });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    show(<SettingsPage settings={clone(DEFAULT_SETTINGS)} onSettingsUpdate={vi.fn()} />);
    const field = screen.getByRole('spinbutton', { name: 'Default Password Length' });
    await act(async () => fireEvent.change(field, { target: { value: typed } }));
    expect(window.api.updateSetting).toHaveBeenCalledWith('passwordGenerator', { ...DEFAULT_SETTINGS.passwordGenerator, defaultLength: sent });
    expect(field.value).toBe('16');
    expect(screen.getByRole('status').textContent).toBe(note);
  });

  test('switching auto-lock on with no timeout sends both fields in one call', async () => {
    const settings = { ...clone(DEFAULT_SETTINGS), autoLock: { enabled: false, timeout: 0, onMinimize: true, onBlur: false } };
    const api = fakeApi({ updateSetting: vi.fn(async (key, value) => ({ success: true, settings: { ...settings, [key]: value } })) });
    show(<SettingsPage settings={settings} onSettingsUpdate={vi.fn()} />);
    fireEvent.click(switchNamed('Auto Lock'));
    expect(api.updateSetting.mock.calls).toEqual([['autoLock', { enabled: true, timeout: 300_000, onMinimize: true, onBlur: false }]]);
    await waitFor(() => expect(screen.getByLabelText('Lock Timeout').value).toBe('5'));
  });
});

describe('loading', () => {
  test('without settings the page asks the host and hands the answer to the root', async () => {
    const stored = withUi({ hideSensitiveButtons: false });
    const api = fakeApi({ getSettings: vi.fn(async () => ({ success: true, settings: stored })) });
    const onSettingsUpdate = vi.fn();
    show(<SettingsPage settings={null} onSettingsUpdate={onSettingsUpdate} />);
    await waitFor(() => expect(onSettingsUpdate).toHaveBeenCalledWith(stored));
    expect(api.getSettings).toHaveBeenCalledTimes(1);
    expect(checked('Hide Sensitive Buttons')).toBe('false');
  });

  test('a failed load keeps the defaults and is logged', async () => {
    fakeApi({ getSettings: vi.fn(async () => ({ success: false, message: '加载设置失败' })) });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    show(<SettingsPage settings={{}} onSettingsUpdate={vi.fn()} />);
    await waitFor(() => expect(error).toHaveBeenCalledWith('加载设置失败:', '加载设置失败'));
    expect(checked('Hide Sensitive Buttons')).toBe('true');
    expect(screen.getByLabelText('Default Password Length').value).toBe('16');
  });

  test.each([
    ['the host answers', async () => ({ name: 'korvane', version: '2.0.11' }), 'korvane v2.0.11'],
    ['the call fails', async () => Promise.reject('no'), 'Korvane v2.0.11'],
  ])('the version line when %s', async (_name, getAppInfo, line) => {
    fakeApi({ getAppInfo: vi.fn(getAppInfo) });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    show(<SettingsPage settings={clone(DEFAULT_SETTINGS)} onSettingsUpdate={vi.fn()} />);
    await act(async () => {});
    expect(screen.getByText(line)).toBeTruthy();
  });
});

describe('categories', () => {
  test('hiding sensitive buttons while the danger zone is open returns to the general category', async () => {
    fakeApi();
    const { rerender } = show(<SettingsPage settings={withUi({ hideSensitiveButtons: false })} onSettingsUpdate={vi.fn()} />);
    fireEvent.click(screen.getByRole('button', { name: 'Danger Zone' }));
    expect(screen.getByRole('heading', { name: 'Danger Zone', level: 2 })).toBeTruthy();
    rerender(
      <I18nextProvider i18n={i18n}>
        <SettingsPage settings={withUi({ hideSensitiveButtons: true })} onSettingsUpdate={vi.fn()} />
      </I18nextProvider>,
    );
    expect(screen.getByRole('heading', { name: 'General', level: 2 })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Danger Zone' })).toBeNull();
  });
});

describe('language choice', () => {
  test.each([
    ['en', 'en'],
    ['en-US', 'en'],
    ['zh-CN', 'zh-CN'],
    ['fr', 'en'],
  ])('with the language %s it offers exactly the two catalogues and shows %s', async (tag, shown) => {
    fakeApi();
    const own = createI18n();
    await own.changeLanguage(tag);
    render(
      <I18nextProvider i18n={own}>
        <SettingsPage settings={clone(DEFAULT_SETTINGS)} onSettingsUpdate={vi.fn()} />
      </I18nextProvider>,
    );
    const select = screen.getByLabelText(shown === 'zh-CN' ? '语言' : 'Language');
    expect([...select.options].map((o) => o.value)).toEqual(['zh-CN', 'en']);
    expect(select.value).toBe(shown);
    localStorage.setItem('i18nextLng', 'en');
  });
});

describe('danger zone failures', () => {
  async function openDanger(overrides) {
    fakeApi(overrides);
    const onLogout = vi.fn();
    show(<SettingsPage settings={withUi({ hideSensitiveButtons: false })} onSettingsUpdate={vi.fn()} onLogout={onLogout} />);
    await act(async () => {});
    fireEvent.click(screen.getByRole('button', { name: 'Danger Zone' }));
    return onLogout;
  }

  const clearAll = async () => {
    fireEvent.click(screen.getAllByRole('button', { name: 'Clear All Passwords' })[0]);
    fireEvent.change(screen.getByLabelText('Type "DELETE ALL" to confirm'), { target: { value: 'DELETE ALL' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Confirm Delete' })));
  };

  test.each([
    ['a failure reply', vi.fn(async () => ({ success: false, message: 'master_password_incorrect' })), 'Error: The master password is incorrect'],
    ['a thrown error', vi.fn(async () => Promise.reject(new Error('boom'))), 'Error'],
  ])('clearing all entries reports %s and stays unlocked', async (_name, clearPasswords, alerted) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const onLogout = await openDanger({ clearPasswords });
    await clearAll();
    expect(window.alert).toHaveBeenCalledWith(alerted);
    expect(onLogout).not.toHaveBeenCalled();
  });

  test.each([
    ['a failure reply', async () => ({ success: false, message: '删除失败: settings.json' }), 'Failed', 'Delete failed: settings.json'],
    ['a thrown error', async () => Promise.reject(new Error('lost')), 'Error', 'lost'],
  ])('the full reset shows %s in a dialog', async (_name, resetAllData, title, detail) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await openDanger({ resetAllData: vi.fn(resetAllData) });
    fireEvent.click(screen.getAllByRole('button', { name: 'Reset All Data' })[0]);
    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Create New Vault' })));
    const dialog = screen.getByRole('dialog', { name: title });
    expect(dialog.textContent).toContain(detail);
    expect(window.api.resetAllData).toHaveBeenCalledWith('TXQVS ICR UKES');
  });

  test('a refused settings reset says nothing', async () => {
    await openDanger({ resetSettings: vi.fn(async () => ({ success: false, message: '写入设置失败: x' })) });
    await act(async () => fireEvent.click(screen.getAllByRole('button', { name: 'Reset Settings' })[0]));
    expect(window.api.resetSettings).toHaveBeenCalledTimes(1);
    expect(window.alert).not.toHaveBeenCalled();
    expect(screen.getByRole('heading', { name: 'Danger Zone', level: 2 })).toBeTruthy();
  });
});

describe('TypedConfirmDialog', () => {
  const LABEL = 'Type "DELETE ALL" to confirm';

  test.each([
    ['lower case', 'delete all'],
    ['a trailing blank', 'DELETE ALL '],
  ])('%s is refused with the label as the alert and the dialog stays', (_name, typed) => {
    const onConfirm = vi.fn();
    const onClose = vi.fn();
    show(<TypedConfirmDialog isOpen onClose={onClose} onConfirm={onConfirm} requiredText="DELETE ALL" />);
    fireEvent.change(screen.getByLabelText(LABEL), { target: { value: typed } });
    fireEvent.click(screen.getByRole('button', { name: 'Confirm' }));
    expect(window.alert).toHaveBeenCalledWith(LABEL);
    expect(onConfirm).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
  });

  test.each([
    ['the required text', 'DELETE ALL', 'DELETE ALL'],
    ['any text when none is required, as typed', ' keep ', undefined],
  ])('%s confirms, empties the input and closes', (_name, typed, requiredText) => {
    const onConfirm = vi.fn();
    const onClose = vi.fn();
    const { rerender } = show(<TypedConfirmDialog isOpen onClose={onClose} onConfirm={onConfirm} requiredText={requiredText} />);
    const input = screen.getByRole('textbox');
    expect(document.activeElement).toBe(input);
    fireEvent.change(input, { target: { value: typed } });
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(onConfirm.mock.calls).toEqual([[typed]]);
    expect(onClose).toHaveBeenCalledTimes(1);
    rerender(
      <I18nextProvider i18n={i18n}>
        <TypedConfirmDialog isOpen onClose={onClose} onConfirm={onConfirm} requiredText={requiredText} />
      </I18nextProvider>,
    );
    expect(screen.getByRole('textbox').value).toBe('');
  });

  test('blank input cannot be confirmed; Escape cancels and empties it', () => {
    const onConfirm = vi.fn();
    const onClose = vi.fn();
    show(<TypedConfirmDialog isOpen onClose={onClose} onConfirm={onConfirm} />);
    expect(screen.getByText('Confirmation text')).toBeTruthy();
    const input = screen.getByRole('textbox');
    fireEvent.change(input, { target: { value: '   ' } });
    expect(screen.getByRole('button', { name: 'Confirm' }).disabled).toBe(true);
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(onConfirm).not.toHaveBeenCalled();
    fireEvent.keyDown(input, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(input.value).toBe('');
  });
});
