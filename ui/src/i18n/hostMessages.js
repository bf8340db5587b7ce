// Texts of the host and of the command layer stay exactly as they are sent; only when one
// is shown to a person does the page put the catalogue's text for it in its place. A code
// the page does not know is shown as it came.

// Whole texts: host codes, and the fixed texts the command layer answers with.
const WHOLE = new Map([
  ['import_completed', 'importCompleted'],
  ['restore_success', 'restoreSuccess'],
  ['读取文件失败', 'readFailed'],
  ['读取文件失败: 读取文件失败', 'readFailed'],
  ['setup_success', 'setupSuccess'],
  ['not_authenticated', 'notAuthenticated'],
  ['entry_not_found', 'entryNotFound'],
  ['group_not_found', 'groupNotFound'],
  ['master_password_not_set', 'masterPasswordNotSet'],
  ['master_password_incorrect', 'masterPasswordIncorrect'],
  ['master_password_already_set', 'masterPasswordAlreadySet'],
  ['password_length_too_large', 'passwordLengthTooLarge'],
  ['no_entries_selected', 'noEntriesSelected'],
  ['no_vault_data_available', 'noVaultData'],
  ['no_passwords_available_to_share', 'nothingToShare'],
  ['unsupported_backup_format', 'unsupportedBackupFormat'],
  ['backup_password_incorrect_or_file_corrupted', 'backupPasswordIncorrect'],
  ['share_password_incorrect_or_data_corrupted', 'sharePasswordIncorrect'],
  ['secure_random_failed', 'secureRandomFailed'],
  ['host bridge unavailable', 'bridgeUnavailable'],
  ['密码错误', 'wrongPassword'],
  ['MFA 验证失败', 'mfaFailed'],
  ['未登录', 'notLoggedIn'],
  ['未选择文件', 'noFileChosen'],
  ['未选择保存位置', 'noSaveLocation'],
  ['功能开发中', 'inDevelopment'],
  ['无法获取初始化状态', 'statusUnavailable'],
  ['初始化过程中发生错误', 'setupError'],
  ['添加失败', 'addFailed'],
  ['更新失败', 'updateFailed'],
  ['删除失败', 'deleteFailed'],
  ['清空失败', 'clearFailed'],
  ['无法获取加密数据', 'vaultUnavailable'],
  ['生成二维码数据失败', 'shareBuildFailed'],
  ['导入失败', 'importFailed'],
  ['生成失败', 'codeFailed'],
  ['加载设置失败', 'settingsLoadFailed'],
  ['保存设置失败', 'settingsSaveFailed'],
  ['重置设置失败', 'settingsResetFailed'],
  ['重置失败', 'resetFailed'],
  ['确认文本不匹配', 'confirmationMismatch'],
  ['应用已重置', 'appReset'],
  ['JSON 文件必须是条目数组', 'jsonNotList'],
  ['Unsupported template type', 'unsupportedTemplate'],
  ['历史密码本不存在', 'archiveMissing'],
  ['数据格式错误', 'badFormat'],
  ['不支持的格式', 'unsupportedFormat'],
  ['Failed to generate template', 'templateFailed'],
]);

// "{code}: {detail}" texts; the detail may itself be such a text, and a detail that says
// again what its code said ("decryption_failed: 解密失败: …") is said once.
const PREFIXED = new Map([
  ['apply_setting_failed', 'applySettingFailed'],
  ['unsupported_setting_item', 'unsupportedSetting'],
  ['invalid_ui_format', 'invalidSetting'],
  ['invalid_mfa_format', 'invalidSetting'],
  ['invalid_autoLock_format', 'invalidSetting'],
  ['invalid_importExport_format', 'invalidSetting'],
  ['invalid_passwordGenerator_format', 'invalidSetting'],
  ['serialize_settings_failed', 'settingsWriteFailed'],
  ['parse_groups_failed', 'groupsReadFailed'],
  ['serialize_groups_failed', 'groupsWriteFailed'],
  ['encryption_failed', 'encryptionFailed'],
  ['decryption_failed', 'decryptionFailed'],
  ['serialization_failed', 'serializationFailed'],
  ['deserialization_failed', 'deserializationFailed'],
  ['decode_secret_failed', 'decodeSecretFailed'],
  ['verification_failed', 'verificationFailed'],
  ['compression_failed', 'compressionFailed'],
  ['decompression_failed', 'decompressionFailed'],
  ['entries_parse_failed', 'entriesParseFailed'],
  ['base64_decode_failed', 'base64Failed'],
  ['utf8_decode_failed', 'utf8Failed'],
  ['payload_parse_failed', 'payloadParseFailed'],
  ['backup_parse_failed', 'backupParseFailed'],
  ['internal_error', 'internalError'],
  ['Base64解码失败', 'base64Failed'],
  ['UTF-8转换失败', 'utf8Failed'],
  ['解密失败', 'decryptionFailed'],
  ['加密失败', 'encryptionFailed'],
  ['密钥派生失败', 'keyDerivationFailed'],
  ['读取设置失败', 'settingsReadFailed'],
  ['写入设置失败', 'settingsWriteFailed'],
  ['写入文件失败', 'writeFailed'],
  ['读取主密码哈希失败', 'hashReadFailed'],
  ['写入主密码哈希失败', 'hashWriteFailed'],
  ['获取应用数据目录失败', 'dataFolderFailed'],
  ['导入失败', 'importFailed'],
  ['导出失败', 'exportFailed'],
  ['删除失败', 'deleteFailed'],
  ['读取文件失败', 'readFailed'],
]);

const EXPORTED = /^成功导出 (\d+) 条记录$/;
const WITH_COUNT = new Set(['importCompleted', 'restoreSuccess']);

// Codes that carry a number have a second text that names it.
function counted(key, values) {
  return WITH_COUNT.has(key) && typeof values.count === 'number' ? 'Count' : '';
}
const DEEPEST = 8;

function split(text) {
  const colon = text.indexOf(': ');
  return colon < 0 ? null : [text.slice(0, colon), text.slice(colon + 2)];
}

// The catalogue text for `text` (a host reply's message or an error text) in the current
// language. `values.count` is the number a reply carries beside its code (importedCount,
// restoredCount).
export function hostMessage(t, text, values = {}) {
  if (text === undefined || text === null) return '';
  const raw = typeof text === 'string' ? text : String(text);
  const parts = [];
  let rest = raw;
  for (let depth = 0; depth < DEEPEST; depth += 1) {
    const whole = WHOLE.get(rest);
    if (whole) return [...parts, t(`hostMessages.${whole}${counted(whole, values)}`, values)].join(': ');
    const exported = EXPORTED.exec(rest);
    if (exported) return [...parts, t('hostMessages.exported', { count: Number(exported[1]) })].join(': ');
    const pair = split(rest);
    const key = pair && PREFIXED.get(pair[0]);
    if (!key) break;
    const text = t(`hostMessages.${key}`);
    if (parts.at(-1) !== text) parts.push(text);
    rest = pair[1];
  }
  return parts.length === 0 ? raw : [...parts, rest].join(': ');
}

// The text of a caught failure: host errors arrive as plain strings, page errors as Error
// objects.
export function failureText(t, error) {
  if (typeof error === 'string') return hostMessage(t, error);
  return hostMessage(t, error?.message ?? String(error));
}
