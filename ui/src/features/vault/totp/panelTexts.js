// The one-time-code panel's own words, the same in every interface language.
export const PANEL_TEXTS = {
  noSecret: '未配置 MFA 密钥',
  secretLabel: 'MFA密钥',
  copySecret: ' 复制密钥',
  codeLabel: '当前验证码',
  copyCode: ' 复制',
  clickToCopy: '点击复制验证码',
  loading: '...',
  refreshNote: '验证码每 30 秒更新一次',
  syncNote: '请确保时间同步准确',
  forAccount: (issuer, account) => `适用于 ${issuer} - ${account}`,
};

export const DEFAULT_ISSUER = 'Korvane';
export const DEFAULT_ACCOUNT = 'Account';
export const MASKED = '•'.repeat(16);
