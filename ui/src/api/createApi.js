// The command layer: one method per operation the screens need. Each method answers in
// one fixed failure form (passed on, wrapped as {success: false, message}, a neutral
// default, or logged and rethrown), so screens never see a stray rejection by surprise.
import { NOT_LOGGED_IN, errorText, rethrown, withDefault, wrapped } from './conventions.js';
import { scorePassword } from './strength.js';
import { buildTemplateRows, cleanImportRows, exportRows } from './entryRows.js';
import { createBrowserInvoke } from './browserMode.js';
import { csvText, rowsFromCsvText, rowsFromWorkbookBytes, workbookBytes } from '../lib/spreadsheet.js';
import { generateUUID } from '../utils/uuid.js';

export const RESET_CONFIRMATION = 'TXQVS ICR UKES';
const IN_DEVELOPMENT = { success: false, message: '功能开发中' };
const EVENT_PREFIX = 'korvane';
const EMPTY_STATISTICS = () => ({ totalEntries: 0, byType: {}, byWebsite: {}, recentActivity: [] });
const XLSX_MIME = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

// Only the first filter is used; extensions lose their first ".".
export function dialogFilters(filters) {
  if (!filters) return undefined;
  const first = filters[0] ?? {};
  return [
    {
      name: first.name || '文件',
      extensions: (first.extensions ?? []).map((ext) => String(ext).replace('.', '')),
    },
  ];
}

function pickedPath(result) {
  if (typeof result === 'string') return result;
  if (result && typeof result.path === 'string') return result.path;
  return null;
}

// `host` is the framework bridge ({invoke, dialog, fs, shell}); `inHost` says whether the
// page runs in the host window; `win` is the window whose master password, storage,
// dialogs and events the layer uses.
export function createApi({ host, inHost, win }) {
  const invoke = inHost ? (command, args = {}) => host.invoke(command, args) : createBrowserInvoke();

  function masterPassword() {
    const value = win.__masterPassword;
    if (typeof value === 'string' && value !== '') return value;
    throw new Error(NOT_LOGGED_IN);
  }

  async function getPasswords() {
    return withDefault('获取密码失败:', [], () => invoke('load_passwords', { masterPassword: masterPassword() }), {
      quietWhenLoggedOut: true,
    });
  }

  async function readRows(path, format) {
    if (format === 'excel') return rowsFromWorkbookBytes(await host.fs.readFile(path));
    const text = await host.fs.readTextFile(path);
    if (format === 'text') return rowsFromCsvText(text);
    const parsed = JSON.parse(text);
    if (!Array.isArray(parsed)) throw new Error('JSON 文件必须是条目数组');
    return parsed;
  }

  // With `dryRun` the host only opens and counts the backup; nothing is written.
  async function backupRestore(backupData, backupPassword, { dryRun = false } = {}) {
    const args = { backupData, backupPassword, masterPassword: masterPassword() };
    if (dryRun) args.dryRun = true;
    return wrapped('恢复备份失败:', '', () => invoke('restore_backup', args));
  }

  const listeners = new Map();

  const api = {
    invoke,

    checkInitializationStatus: async () => {
      try {
        return await invoke('check_setup_status');
      } catch (e) {
        console.error('检查初始化状态失败:', e);
        return { success: false, isInitialized: false, message: errorText(e) || '无法获取初始化状态' };
      }
    },

    initialize: (password) => wrapped('初始化失败:', '初始化过程中发生错误', () => invoke('setup_master_password', { password })),

    login: async (password, code) => {
      const accepted = await invoke('verify_master_password', { password });
      if (accepted !== true) return { success: false, message: '密码错误' };
      if (code) {
        const failed = { success: false, message: 'MFA 验证失败' };
        try {
          const reply = await api.getSettings();
          const mfa = reply?.success ? reply.settings?.mfa : null;
          if (mfa?.enabled === true && mfa.secret) {
            const valid = await invoke('verify_mfa_token', { secret: mfa.secret, token: code });
            if (valid !== true) return failed;
          }
        } catch (e) {
          console.error('MFA 验证错误:', e);
          return failed;
        }
      }
      return { success: true };
    },

    logout: () => invoke('logout'),
    changeMasterPassword: async () => ({ ...IN_DEVELOPMENT }),
    setupMFA: () => invoke('generate_mfa_secret'),
    verifyMFA: (token, secret) => invoke('verify_mfa_token', { secret, token }),

    getPasswords,
    getPassword: async (id) => (await getPasswords()).find((entry) => entry.id === id) ?? null,

    addPassword: (entry) =>
      wrapped('添加密码失败:', '添加失败', async () => ({
        success: true,
        password: await invoke('add_password', { password: entry, masterPassword: masterPassword() }),
      })),

    updatePassword: (id, entry) =>
      wrapped('更新密码失败:', '更新失败', async () => ({
        success: true,
        password: await invoke('update_password', { id, password: entry, masterPassword: masterPassword() }),
      })),

    deletePassword: (id) =>
      wrapped('删除密码失败:', '删除失败', async () => {
        await invoke('delete_password', { id, masterPassword: masterPassword() });
        return { success: true };
      }),

    clearPasswords: () =>
      wrapped('清空密码失败:', '清空失败', async () => {
        await invoke('clear_passwords', { masterPassword: masterPassword() });
        return { success: true };
      }),

    searchPasswords: (keyword) =>
      withDefault('搜索密码失败:', [], () =>
        invoke('search_passwords', { keyword: keyword || '', masterPassword: masterPassword() }),
      ),

    getStatistics: () =>
      withDefault('获取统计信息失败:', EMPTY_STATISTICS, () =>
        invoke('password_statistics', { masterPassword: masterPassword() }),
      ),

    getEncryptedVault: () => wrapped('获取加密密码库失败:', '无法获取加密数据', () => invoke('get_encrypted_vault')),

    prepareCimbarPayload: ({ selectedIds = [], sharePassword = '' } = {}) =>
      wrapped('准备 Cimbar 数据失败:', '生成二维码数据失败', () =>
        invoke('prepare_cimbar_payload', { masterPassword: masterPassword(), selectedIds, sharePassword }),
      ),

    importPasswords: (path, format) =>
      wrapped('导入失败:', '', async () => {
        const mp = masterPassword();
        const passwords = cleanImportRows(await readRows(path, format));
        return invoke('analyze_import_data', { passwords, masterPassword: mp });
      }),

    processImportWithResolution: (passwords, resolution) =>
      wrapped('导入失败:', '导入失败', () =>
        invoke('process_import_with_resolution', { passwords, resolution, masterPassword: masterPassword() }),
      ),

    // A failed vault load is reported rather than written out as an empty file.
    exportPasswords: (path, format) =>
      wrapped('导出失败:', '', async () => {
        const entries = await invoke('load_passwords', { masterPassword: masterPassword() });
        const rows = exportRows(Array.isArray(entries) ? entries : []);
        if (format === 'excel') await host.fs.writeFile(path, workbookBytes(rows, 'Passwords'));
        else await host.fs.writeTextFile(path, csvText(rows));
        return { success: true, message: `成功导出 ${rows.length} 条记录` };
      }),

    createBackup: (backupPassword) =>
      wrapped('创建备份失败:', '', () => invoke('create_backup', { backupPassword, masterPassword: masterPassword() })),

    restoreBackup: backupRestore,
    importKorvaneBackup: backupRestore,

    importCimbarPayload: (data, sharePasswordSet, sharePassword) =>
      wrapped('importCimbarPayload failed:', '', () =>
        invoke('import_cimbar_payload', {
          data,
          sharePasswordSet,
          sharePassword: sharePassword || '',
          masterPassword: masterPassword(),
        }),
      ),

    getExportFormats: async () => ['json', 'csv', 'excel'],
    getImportFormats: async () => ['json', 'csv', 'excel', 'korvane'],

    generateImportTemplate: (kind, { sheetName = 'Template', templateDefaultName = 'Korvane_Template', labels = {} } = {}) =>
      wrapped('Failed to generate template:', 'Failed to generate template', async () => {
        if (kind !== 'excel' && kind !== 'csv') return { success: false, message: 'Unsupported template type' };
        const rows = buildTemplateRows(labels);
        if (kind === 'excel') {
          return { success: true, data: workbookBytes(rows, sheetName), filename: `${templateDefaultName}.xlsx`, mimeType: XLSX_MIME };
        }
        return { success: true, data: csvText(rows), filename: `${templateDefaultName}.csv`, mimeType: 'text/csv;charset=utf-8' };
      }),

    listSpaces: () => withDefault('获取历史空间失败:', [], () => invoke('list_spaces')),
    getCurrentSpace: () => withDefault('获取当前空间失败:', 'default', () => invoke('get_current_space')),

    restoreSpace: (name) =>
      wrapped('还原历史空间失败:', '', async () => {
        await invoke('restore_space', { archiveName: name });
        win.location.reload();
        return { success: true };
      }),

    deleteSpace: (name) =>
      wrapped('删除历史空间失败:', '', async () => {
        await invoke('delete_space', { archiveName: name });
        return { success: true };
      }),

    generatePassword: (options = {}) =>
      invoke('generate_password', {
        length: options.length || 16,
        includeUppercase: options.includeUppercase !== false,
        includeNumbers: options.includeNumbers !== false,
        includeSymbols: options.includeSymbols !== false,
      }),

    checkPasswordStrength: async (password) => scorePassword(password),
    generatePassphrase: async () => ({ ...IN_DEVELOPMENT }),

    generateTOTP: (secret) =>
      wrapped('生成 TOTP 失败:', '生成失败', async () => ({
        success: true,
        totp: (await invoke('generate_totp', { secret }))?.totp,
      })),

    generateNextTOTP: (secret) =>
      wrapped('生成下一组 TOTP 失败:', '生成失败', async () => ({
        success: true,
        totp: (await invoke('generate_next_totp', { secret }))?.totp,
      })),

    selectFile: (filters) =>
      wrapped('选择文件失败:', '', async () => {
        const options = { multiple: false };
        const picked = dialogFilters(filters);
        if (picked) options.filters = picked;
        const filePath = pickedPath(await host.dialog.open(options));
        return filePath === null ? { success: false, message: '未选择文件' } : { success: true, filePath };
      }),

    saveFile: (filters, defaultPath) =>
      wrapped('保存文件失败:', '', async () => {
        const options = {};
        const picked = dialogFilters(filters);
        if (picked) options.filters = picked;
        if (defaultPath) options.defaultPath = defaultPath;
        const filePath = pickedPath(await host.dialog.save(options));
        return filePath === null ? { success: false, message: '未选择保存位置' } : { success: true, filePath };
      }),

    writeBinaryFile: (path, bytes) =>
      rethrown('写入二进制文件失败:', async () => {
        await host.fs.writeFile(path, bytes);
        return { success: true };
      }),

    writeTextFile: (path, text) =>
      rethrown('写入文本文件失败:', async () => {
        await host.fs.writeTextFile(path, text);
        return { success: true };
      }),

    readFile: (path) => withDefault('读取文件失败:', null, () => host.fs.readTextFile(path)),

    // The whole file as bytes (a Uint8Array).
    readBinaryFile: (path) => rethrown('读取二进制文件失败:', () => host.fs.readFile(path)),

    writeFile: (path, text) =>
      withDefault('写入文件失败:', false, async () => {
        await host.fs.writeTextFile(path, text);
        return true;
      }),

    openUrl: (url) =>
      wrapped('打开 URL 失败:', '', async () => {
        await host.shell.open(url);
        return { success: true };
      }),

    getSettings: () => wrapped('加载设置失败:', '加载设置失败', () => invoke('get_settings')),
    updateSetting: (key, value) => wrapped('保存设置失败:', '保存设置失败', () => invoke('update_setting', { key, value })),
    resetSettings: () => wrapped('重置设置失败:', '重置设置失败', () => invoke('reset_settings')),
    exportSettings: async () => ({ ...IN_DEVELOPMENT }),
    importSettings: async () => ({ ...IN_DEVELOPMENT }),

    getGroups: () => withDefault('获取分组失败:', [], () => invoke('get_groups')),
    addGroup: (name, color, icon, iconColor) =>
      rethrown('添加分组失败:', () => invoke('add_group', { name, color, icon, iconColor })),
    updateGroup: (id, name, color, icon, iconColor) =>
      rethrown('更新分组失败:', () => invoke('update_group', { id, name, color, icon, iconColor })),
    deleteGroup: (id) =>
      rethrown('删除分组失败:', async () => {
        await invoke('delete_group', { id });
        return { success: true };
      }),
    reorderGroups: (groupIds) =>
      rethrown('重排分组失败:', async () => {
        await invoke('reorder_groups', { groupIds });
        return { success: true };
      }),
    movePasswordsToGroup: (passwordIds, groupId) =>
      rethrown('移动密码失败:', async () => {
        await invoke('move_passwords_to_group', { passwordIds, groupId, masterPassword: masterPassword() });
        return { success: true };
      }),

    incrementUsageCount: (id) =>
      wrapped('增加使用计数失败:', '', async () => {
        await invoke('increment_usage_count', { id, masterPassword: masterPassword() });
        return { success: true };
      }),

    resetAllData: async (confirmation) => {
      if (confirmation !== RESET_CONFIRMATION) return { success: false, message: '确认文本不匹配' };
      return wrapped('重置失败:', '重置失败', async () => {
        await invoke('full_reset');
        win.__masterPassword = '';
        win.localStorage.clear();
        win.location.reload();
        return { success: true, message: '应用已重置' };
      });
    },

    showConfirmDialog: async ({ message } = {}) => (await win.confirm(message || '确认操作？')) === true,
    showInputDialog: async ({ message, defaultValue } = {}) => win.prompt(message || '请输入:', defaultValue || '') ?? null,

    getAppInfo: () => invoke('get_app_info'),

    getSystemLocale: () =>
      withDefault('获取系统语言失败:', () => win.navigator?.language || 'en-US', () => invoke('get_system_locale')),

    getSystemInfo: async () => ({
      platform: win.navigator?.platform,
      userAgent: win.navigator?.userAgent,
      language: win.navigator?.language,
    }),

    on: (event, callback) => {
      const name = `${EVENT_PREFIX}-${event}`;
      const listener = (e) => callback(...(Array.isArray(e.detail) ? e.detail : []));
      if (!listeners.has(name)) listeners.set(name, new Map());
      listeners.get(name).set(callback, listener);
      win.addEventListener(name, listener);
    },

    off: (event, callback) => {
      const name = `${EVENT_PREFIX}-${event}`;
      const listener = listeners.get(name)?.get(callback);
      if (!listener) return;
      win.removeEventListener(name, listener);
      listeners.get(name).delete(callback);
    },

    removeAllListeners: () => {
      console.warn('removeAllListeners is not supported; remove each listener with off()');
    },

    generateUUID,
  };

  return api;
}
