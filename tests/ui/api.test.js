import { describe, expect, test, vi } from 'vitest';
import { apiWith, hostError } from './fakeHost.js';
import { dialogFilters } from '../../ui/src/api/createApi.js';

const sent = (host) => host.calls.map(({ cmd, args }) => [cmd, args]);

describe('what each method sends', () => {
  test.each([
    ['getPasswords', [], 'load_passwords', { masterPassword: 'mp' }],
    ['addPassword', [{ website: 'a' }], 'add_password', { password: { website: 'a' }, masterPassword: 'mp' }],
    ['updatePassword', ['7', { website: 'b' }], 'update_password', { id: '7', password: { website: 'b' }, masterPassword: 'mp' }],
    ['deletePassword', ['7'], 'delete_password', { id: '7', masterPassword: 'mp' }],
    ['searchPasswords', [undefined], 'search_passwords', { keyword: '', masterPassword: 'mp' }],
    ['verifyMFA', ['123456', 'SECRET'], 'verify_mfa_token', { secret: 'SECRET', token: '123456' }],
    ['restoreSpace', ['archive_1'], 'restore_space', { archiveName: 'archive_1' }],
    ['deleteSpace', ['archive_1'], 'delete_space', { archiveName: 'archive_1' }],
    ['prepareCimbarPayload', [], 'prepare_cimbar_payload', { masterPassword: 'mp', selectedIds: [], sharePassword: '' }],
    [
      'importCimbarPayload',
      ['DATA', false, undefined],
      'import_cimbar_payload',
      { data: 'DATA', sharePasswordSet: false, sharePassword: '', masterPassword: 'mp' },
    ],
    ['movePasswordsToGroup', [['1', '2'], undefined], 'move_passwords_to_group', { passwordIds: ['1', '2'], groupId: undefined, masterPassword: 'mp' }],
    ['updateGroup', ['g', 'Work', '#fff', 'System/a', '#000'], 'update_group', { id: 'g', name: 'Work', color: '#fff', icon: 'System/a', iconColor: '#000' }],
    ['updateSetting', ['ui', { a: 1 }], 'update_setting', { key: 'ui', value: { a: 1 } }],
    ['restoreBackup', [{ version: 1 }, 'bp'], 'restore_backup', { backupData: { version: 1 }, backupPassword: 'bp', masterPassword: 'mp' }],
    ['importKorvaneBackup', [{ version: 1 }, 'bp'], 'restore_backup', { backupData: { version: 1 }, backupPassword: 'bp', masterPassword: 'mp' }],
    ['generatePassword', [{}], 'generate_password', { length: 16, includeUppercase: true, includeNumbers: true, includeSymbols: true }],
    [
      'generatePassword',
      [{ length: 0, includeSymbols: false, includeNumbers: 0 }],
      'generate_password',
      { length: 16, includeUppercase: true, includeNumbers: true, includeSymbols: false },
    ],
    ['generatePassword', [{ length: 40 }], 'generate_password', { length: 40, includeUppercase: true, includeNumbers: true, includeSymbols: true }],
  ])('%s sends %s', async (method, args, cmd, expected) => {
    const { api, host } = apiWith({});
    await api[method](...args);
    expect(sent(host)).toEqual([[cmd, expected]]);
  });
});

describe('failure conventions when the host rejects', () => {
  test.each([
    ['addPassword', [{}], { success: false, message: 'not_authenticated' }, '添加密码失败:'],
    ['clearPasswords', [], { success: false, message: 'not_authenticated' }, '清空密码失败:'],
    ['getPasswords', [], [], '获取密码失败:'],
    ['getPassword', ['1'], null, '获取密码失败:'],
    ['listSpaces', [], [], '获取历史空间失败:'],
    ['getCurrentSpace', [], 'default', '获取当前空间失败:'],
    ['getStatistics', [], { totalEntries: 0, byType: {}, byWebsite: {}, recentActivity: [] }, '获取统计信息失败:'],
    ['getSystemLocale', [], 'de-DE', '获取系统语言失败:'],
    ['checkInitializationStatus', [], { success: false, isInitialized: false, message: 'not_authenticated' }, '检查初始化状态失败:'],
    ['restoreSpace', ['x'], { success: false, message: 'not_authenticated' }, '还原历史空间失败:'],
  ])('%s resolves to its neutral form and logs %s', async (method, args, expected, prefix) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { api, win } = apiWith(new Proxy({}, { get: () => hostError('not_authenticated') }));
    await expect(api[method](...args)).resolves.toEqual(expected);
    expect(error).toHaveBeenCalledWith(prefix, 'not_authenticated');
    expect(win.location.reload).not.toHaveBeenCalled();
  });

  test.each([
    ['logout', [], null],
    ['getAppInfo', [], null],
    ['generatePassword', [], null],
    ['login', ['pw'], null],
    ['addGroup', ['n', 'c', 'i', 'ic'], '添加分组失败:'],
    ['deleteGroup', ['g'], '删除分组失败:'],
    ['reorderGroups', [['g']], '重排分组失败:'],
  ])('%s rejects with the host text itself', async (method, args, prefix) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { api } = apiWith(new Proxy({}, { get: () => hostError('internal_error: x') }));
    await expect(api[method](...args)).rejects.toBe('internal_error: x');
    if (prefix) expect(error).toHaveBeenCalledWith(prefix, 'internal_error: x');
    else expect(error).not.toHaveBeenCalled();
  });

  test.each([
    ['initialize', ['pw'], '初始化过程中发生错误'],
    ['getSettings', [], '加载设置失败'],
    ['getEncryptedVault', [], '无法获取加密数据'],
    ['checkInitializationStatus', [], '无法获取初始化状态'],
  ])('%s falls back to its own text when the error text is empty', async (method, args, fallback) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { api } = apiWith(new Proxy({}, { get: () => hostError('') }));
    expect((await api[method](...args)).message).toBe(fallback);
  });
});

describe('without an unlocked vault', () => {
  test('nothing that needs the master password is sent', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { api, host } = apiWith({}, { masterPassword: '' });
    await expect(api.getPasswords()).resolves.toEqual([]);
    expect(error).not.toHaveBeenCalled();
    await expect(api.addPassword({})).resolves.toEqual({ success: false, message: '未登录' });
    await expect(api.exportPasswords('/tmp/x.csv', 'text')).resolves.toEqual({ success: false, message: '未登录' });
    await expect(api.movePasswordsToGroup(['1'], 'g')).rejects.toThrow('未登录');
    expect(host.calls).toEqual([]);
  });
});

describe('login', () => {
  test.each([
    ['a wrong password', { verify_master_password: false }, undefined, { success: false, message: '密码错误' }],
    ['the right password', { verify_master_password: true }, undefined, { success: true }],
    [
      'a wrong one-time code',
      { verify_master_password: true, get_settings: { success: true, settings: { mfa: { enabled: true, secret: 'S' } } }, verify_mfa_token: false },
      '000000',
      { success: false, message: 'MFA 验证失败' },
    ],
    [
      'a code while one-time codes are off',
      { verify_master_password: true, get_settings: { success: true, settings: { mfa: { enabled: false, secret: 'S' } } } },
      '000000',
      { success: true },
    ],
    [
      'a failing code check',
      { verify_master_password: true, get_settings: { success: true, settings: { mfa: { enabled: true, secret: 'S' } } }, verify_mfa_token: hostError('x') },
      '000000',
      { success: false, message: 'MFA 验证失败' },
    ],
  ])('with %s', async (_name, answers, code, expected) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { api, host, win } = apiWith(answers, { masterPassword: '' });
    expect(await api.login('pw', code)).toEqual(expected);
    expect(host.calls[0]).toEqual({ cmd: 'verify_master_password', args: { password: 'pw' } });
    expect(win.__masterPassword).toBe('');
  });
});

describe('resetAllData', () => {
  test.each(['txqvs icr ukes', '', 'TXQVS ICR UKES '])('refuses the confirmation %j without sending', async (text) => {
    const { api, host, win } = apiWith({});
    expect(await api.resetAllData(text)).toEqual({ success: false, message: '确认文本不匹配' });
    expect(host.calls).toEqual([]);
    expect(win.__masterPassword).toBe('mp');
  });

  test('resets, forgets the password and the page storage, and reloads', async () => {
    const { api, host, win } = apiWith({});
    expect(await api.resetAllData('TXQVS ICR UKES')).toEqual({ success: true, message: '应用已重置' });
    expect(sent(host)).toEqual([['full_reset', {}]]);
    expect(win.__masterPassword).toBe('');
    expect(win.localStorage.clear).toHaveBeenCalled();
    expect(win.location.reload).toHaveBeenCalled();
  });

  test('a failed reset keeps the page as it is', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { api, win } = apiWith({ full_reset: hostError('') });
    expect(await api.resetAllData('TXQVS ICR UKES')).toEqual({ success: false, message: '重置失败' });
    expect(win.__masterPassword).toBe('mp');
    expect(win.location.reload).not.toHaveBeenCalled();
  });
});

describe('file dialogs', () => {
  test.each([
    [undefined, undefined],
    [[], [{ name: '文件', extensions: [] }]],
    [[{ name: '', extensions: ['.csv', 'txt'] }], [{ name: '文件', extensions: ['csv', 'txt'] }]],
    [[{ name: 'Excel', extensions: ['xlsx'] }, { name: 'All', extensions: ['*'] }], [{ name: 'Excel', extensions: ['xlsx'] }]],
    [[{ name: 'X', extensions: ['.tar.gz'] }], [{ name: 'X', extensions: ['tar.gz'] }]],
  ])('filters %j become %j', (filters, expected) => {
    expect(dialogFilters(filters)).toEqual(expected);
  });

  test.each([
    ['selectFile', '/home/u/a.csv', { success: true, filePath: '/home/u/a.csv' }],
    ['selectFile', { path: '/home/u/b.csv' }, { success: true, filePath: '/home/u/b.csv' }],
    ['selectFile', null, { success: false, message: '未选择文件' }],
    ['saveFile', null, { success: false, message: '未选择保存位置' }],
  ])('%s answered %j gives %j', async (method, reply, expected) => {
    const { api } = apiWith({ 'plugin:dialog|open': reply, 'plugin:dialog|save': reply });
    expect(await api[method]()).toEqual(expected);
  });

  test('the open dialog asks for one file only', async () => {
    const { api, host } = apiWith({});
    await api.selectFile([{ name: 'CSV', extensions: ['csv'] }]);
    expect(sent(host)).toEqual([['plugin:dialog|open', { multiple: false, filters: [{ name: 'CSV', extensions: ['csv'] }] }]]);
  });
});

describe('browser mode', () => {
  test.each([
    ['check_setup_status', {}, { isInitialized: true, success: true }],
    ['get_settings', {}, { success: true, settings: {} }],
    ['get_groups', {}, []],
    ['load_passwords', {}, []],
    ['add_password', { password: {} }, null],
    ['no_such_command', {}, null],
  ])('answers %s locally', async (cmd, args, expected) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { api, host } = apiWith({}, { inHost: false });
    expect(await api.invoke(cmd, args)).toEqual(expected);
    expect(host.calls).toEqual([]);
    expect(warn.mock.calls[0][0]).toMatch(/^\[Browser Mode\]/);
  });

  test.each([
    [{}, 16],
    [{ length: 0 }, 16],
    [{ length: 33 }, 33],
  ])('generates a password for %j of length %i from the page charset', async (args, length) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { api } = apiWith({}, { inHost: false });
    const text = await api.invoke('generate_password', args);
    expect(text).toMatch(new RegExp(`^[a-zA-Z0-9!@#$%^&*]{${length}}$`));
  });
});

describe('page events', () => {
  test('on passes the detail elements as arguments; off removes exactly that listener', () => {
    const { api, win } = apiWith({});
    const first = vi.fn();
    const second = vi.fn();
    api.on('tick', first);
    api.on('tick', second);
    win.dispatchEvent(new CustomEvent('korvane-tick', { detail: [1, 'a'] }));
    api.off('tick', first);
    win.dispatchEvent(new CustomEvent('korvane-tick', { detail: [] }));
    expect(first.mock.calls).toEqual([[1, 'a']]);
    expect(second.mock.calls).toEqual([[1, 'a'], []]);
  });
});

describe('stubs that send nothing', () => {
  test.each(['changeMasterPassword', 'generatePassphrase', 'exportSettings', 'importSettings'])('%s answers that it is not built', async (method) => {
    const { api, host } = apiWith({});
    expect(await api[method]('a', 'b')).toEqual({ success: false, message: '功能开发中' });
    expect(host.calls).toEqual([]);
  });
});

describe('dialog helpers', () => {
  test('showConfirmDialog waits for the native confirmation', async () => {
    const { api, win } = apiWith({});
    win.confirm.mockResolvedValue(true);
    expect(await api.showConfirmDialog({})).toBe(true);
    expect(win.confirm).toHaveBeenCalledWith('确认操作？');
    win.confirm.mockResolvedValue(false);
    expect(await api.showConfirmDialog({ message: 'Sure?' })).toBe(false);
  });
});
