import { describe, expect, test } from 'vitest';
import { createI18n } from '../../ui/src/i18n/index.js';
import { failureText, hostMessage } from '../../ui/src/i18n/hostMessages.js';

const i18n = createI18n();
const en = i18n.getFixedT('en');
const zh = i18n.getFixedT('zh-CN');

// The host's texts arrive byte for byte; the page words them in the interface language.
describe('host texts shown to a person', () => {
  test.each([
    ['import_completed', { count: 5 }, 'Import complete. Entries in the vault: 5', '导入完成，密码库现有 5 条记录'],
    ['import_completed', {}, 'Import complete', '导入完成'],
    ['restore_success', { count: 2 }, 'Entries restored from the backup: 2', '已从备份恢复 2 条记录'],
    ['backup_password_incorrect_or_file_corrupted', {}, 'The backup password is incorrect or the file is damaged', '备份密码错误或文件已损坏'],
    ['share_password_incorrect_or_data_corrupted', {}, 'The share password is incorrect or the data is damaged', '分享密码错误或数据已损坏'],
    ['未选择文件', {}, 'No file chosen', '未选择文件'],
    ['密码错误', {}, 'Wrong password', '密码错误'],
    ['成功导出 3 条记录', {}, 'Entries exported: 3', '成功导出 3 条记录'],
    ['apply_setting_failed: invalid_ui_format: bad', {}, 'The setting could not be saved: The value is not valid: bad', '设置无法保存: 设置值无效: bad'],
    ['decryption_failed: Base64解码失败: Invalid symbol 10', {}, 'Decryption failed: Base64 decoding failed: Invalid symbol 10', '解密失败: Base64解码失败: Invalid symbol 10'],
    ['删除失败: settings.json', {}, 'Delete failed: settings.json', '删除失败: settings.json'],
    ['internal_error: no reply', {}, 'Internal error: no reply', '内部错误: no reply'],
    ['decryption_failed: 解密失败: authentication failed', {}, 'Decryption failed: authentication failed', '解密失败: authentication failed'],
  ])('%j %j', (text, values, english, chinese) => {
    expect(hostMessage(en, text, values)).toBe(english);
    expect(hostMessage(zh, text, values)).toBe(chinese);
  });

  test.each([
    ['an unknown code', 'brand_new_code'],
    ['an unknown prefix', 'failed to read /tmp/x: Permission denied'],
    ['a known word inside other text', 'not_authenticated yet'],
    ['an empty text', ''],
  ])('%s is shown as it came', (_name, text) => {
    expect(hostMessage(en, text)).toBe(text);
  });

  test('nothing gives nothing', () => {
    expect(hostMessage(en, undefined)).toBe('');
    expect(hostMessage(en, null)).toBe('');
  });

  test.each([
    ['a host error string', 'not_authenticated', 'The vault is locked, please unlock it again'],
    ['a page error', new Error('未登录'), 'Not logged in'],
    ['a page error the catalogue does not know', new Error('Unexpected token'), 'Unexpected token'],
  ])('a caught %s', (_name, error, text) => {
    expect(failureText(en, error)).toBe(text);
  });
});
