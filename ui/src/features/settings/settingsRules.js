// Decisions of the settings page that do not depend on React: the default settings, how a
// control's change becomes a whole section, and what the lock-timeout and number inputs show.

const MINUTE_MS = 60_000;

// The host's default settings; they stand in until the real ones are known, and for a
// section the held settings lack.
export const DEFAULT_SETTINGS = Object.freeze({
  autoLock: { enabled: true, timeout: 1_800_000, onMinimize: true, onBlur: false },
  passwordGenerator: {
    defaultLength: 16,
    includeUppercase: true,
    includeLowercase: true,
    includeNumbers: true,
    includeSymbols: true,
    excludeSimilar: true,
    customCharset: '',
  },
  ui: {
    hideSensitiveButtons: true,
    showPasswordStrength: true,
    compactMode: false,
    theme: 'system',
    cardOrder: 'usage',
    pagination: { enabled: false, pageSize: 20 },
  },
  mfa: { enabled: false, secret: null, backupCodes: [] },
  importExport: { autoBackup: true, backupInterval: 86_400_000, lastBackup: null },
});

const DEFAULT_PAGINATION = { enabled: false, pageSize: 20 };
// Switching auto-lock on with no timeout picks five minutes.
const TIMEOUT_WHEN_ENABLED_MS = 5 * MINUTE_MS;

export const CARD_ORDERS = ['usage', 'createdAt', 'updatedAt', 'username'];
export const TIMEOUT_MINUTES = [1, 5, 15, 30, 60, 0];

// null, undefined and {} all mean "not known yet".
export function isEmptySettings(settings) {
  return !settings || typeof settings !== 'object' || Object.keys(settings).length === 0;
}

export function sectionOf(settings, name) {
  return settings?.[name] ?? DEFAULT_SETTINGS[name];
}

// The settings with one section replaced by its current value (or the default) with
// `changes` applied, and that new section on its own, which is what the host is sent.
export function withSectionChanges(settings, name, changes) {
  const section = { ...sectionOf(settings, name), ...changes };
  return { section, settings: { ...settings, [name]: section } };
}

export function autoLockToggle(autoLock) {
  const enabled = !autoLock.enabled;
  return enabled && autoLock.timeout === 0 ? { enabled, timeout: TIMEOUT_WHEN_ENABLED_MS } : { enabled };
}

export function paginationToggle(ui) {
  const pagination = ui.pagination ?? DEFAULT_PAGINATION;
  return { pagination: { ...pagination, enabled: !pagination.enabled } };
}

// The typed whole number, or NaN for text that holds none ("12abc" counts as 12, as the
// browser's own number parsing does).
export function typedWholeNumber(text) {
  return Number.parseInt(text, 10);
}

// The page size is left alone when the text holds no number.
export function pageSizeChange(ui, text) {
  const pageSize = typedWholeNumber(text);
  if (Number.isNaN(pageSize)) return null;
  return { pagination: { ...(ui.pagination ?? DEFAULT_PAGINATION), pageSize } };
}

// An emptied length is sent as null, which the host refuses, so the old length returns.
export function defaultLengthChange(text) {
  const defaultLength = typedWholeNumber(text);
  return { defaultLength: Number.isNaN(defaultLength) ? null : defaultLength };
}

export function pageSizeShown(ui) {
  return ui.pagination?.pageSize || DEFAULT_PAGINATION.pageSize;
}

export function cardOrderShown(ui) {
  return ui.cardOrder || 'usage';
}

export function timeoutMinutesShown(timeout) {
  return timeout === 0 ? 0 : Math.floor(Number(timeout) / MINUTE_MS);
}

export function timeoutFromMinutes(minutes) {
  return minutes * MINUTE_MS;
}

// `texts` holds the catalogue's one-minute, five-minute, one-hour and never labels; 15 and
// 30 borrow the unit of the one-minute label.
export function timeoutLabel(minutes, texts) {
  if (minutes === 0) return texts.never;
  if (minutes === 1) return texts.oneMinute;
  if (minutes === 5) return texts.fiveMinutes;
  if (minutes === 60) return texts.oneHour;
  return `${minutes} ${texts.oneMinute.replace('1', '').trim()}`;
}

export const CATEGORIES = ['general', 'password', 'danger'];

// The danger zone is listed only while sensitive buttons are shown.
export function visibleCategories(ui) {
  return ui.hideSensitiveButtons === false ? CATEGORIES : CATEGORIES.filter((c) => c !== 'danger');
}
