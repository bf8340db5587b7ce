// Decisions and display rules of the import preview, apart from React.
import { rfc3339Millis } from '../../utils/rfc3339.js';
import { ENTRY_KINDS } from '../vault/forms/entryRules.js';

// The mode buttons in screen order: label key under modals.importPreview, icon, and the
// highlight colours of icon and border.
export const PREVIEW_MODES = [
  { id: 'keep', labelKey: 'modeKeep', icon: 'Map/pushpin-fill', iconColour: 'text-gray-700', border: 'border-gray-500' },
  { id: 'smart', labelKey: 'modeSmart', icon: 'System/refresh-fill', iconColour: 'text-blue-600', border: 'border-blue-500' },
  { id: 'latest', labelKey: 'modeLatest', icon: 'System/download-2-fill', iconColour: 'text-orange-600', border: 'border-orange-500' },
  { id: 'both', labelKey: 'modeBoth', icon: 'System/add-circle-fill', iconColour: 'text-green-600', border: 'border-green-500' },
];

// The name of an entry's kind in the interface language; a kind the page does not know is
// shown as the file gave it.
export function kindLabel(t, type) {
  return ENTRY_KINDS.includes(type) ? t(`dataTypes.${type}`) : (type ?? '');
}

// The mode a fresh preview starts in; it matches no button.
export const INITIAL_MODE = 'add';

// A missing stamp counts as the Unix epoch; a present one that is not an RFC 3339 text gives
// NaN, which is never newer than anything.
function updatedMillis(entry) {
  const stamp = entry?.updatedAt;
  if (stamp === undefined || stamp === null || stamp === '') return 0;
  return rfc3339Millis(stamp);
}

function smartDecision(conflict) {
  return updatedMillis(conflict.imported) > updatedMillis(conflict.existing) ? 'replace' : 'keep';
}

const FIXED_DECISION = { keep: 'keep', latest: 'replace', both: 'both' };

// One decision per conflict, keyed by the incoming entry's id, for the mode `mode`.
export function decisionsForMode(mode, conflicts) {
  const decisions = {};
  for (const conflict of conflicts) {
    decisions[conflict.imported?.id] = mode === 'smart' ? smartDecision(conflict) : FIXED_DECISION[mode];
  }
  return decisions;
}

const SECRET_FIELDS = {
  mfa: ['secret', 'fields.secret'],
  base64: ['base64Data', 'fields.base64Data'],
  string: ['stringData', 'fields.stringData'],
  json: ['jsonData', 'fields.jsonData'],
};

// The secret an entry shows in the preview and the key of its label.
export function secretOf(entry) {
  const [field, labelKey] = SECRET_FIELDS[entry?.type] ?? ['password', 'fields.password'];
  const value = entry?.[field];
  return { labelKey, value: value === undefined || value === null ? '' : String(value) };
}

export const HIDDEN_SECRET = '••••••••';

const TIME_FORMAT = { year: 'numeric', month: 'numeric', day: 'numeric', hour: '2-digit', minute: '2-digit' };

// The host gives an entry whose file carried no "updatedAt" the time of the analysis; a stamp
// that late (with a second's slack for the clock reading) cannot have come from the file.
const ANALYSIS_SLACK_MS = 1000;

// Whether the incoming entry's time is one the host filled in during the analysis that began
// at `analysedAt` (milliseconds), rather than one the file carried. Without `analysedAt`
// (entries that always carry their times) the answer is false.
export function timeFilledIn(entry, analysedAt) {
  if (typeof analysedAt !== 'number') return false;
  const millis = rfc3339Millis(entry?.updatedAt);
  return !Number.isNaN(millis) && millis >= analysedAt - ANALYSIS_SLACK_MS;
}

// The time line of an entry: `noneText` without a stamp, the stamp in the interface
// language's form, or the stamp as written when it is not a time the page can read.
export function formatUpdatedAt(stamp, language, noneText) {
  if (stamp === undefined || stamp === null || stamp === '') return noneText;
  const millis = rfc3339Millis(stamp);
  if (Number.isNaN(millis)) return String(stamp);
  const date = new Date(millis);
  if (Number.isNaN(date.getTime())) return String(stamp);
  return date.toLocaleString(language === 'zh-CN' ? 'zh-CN' : 'en-US', TIME_FORMAT);
}
