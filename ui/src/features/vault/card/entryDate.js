// Entry times as the card shows and the list sorts them. The host writes RFC 3339 texts;
// imported entries may carry anything.
import { rfc3339Millis } from '../../../utils/rfc3339.js';

// Milliseconds since the Unix epoch, or NaN when the value does not read as a date.
// Numbers are taken as milliseconds; texts in RFC 3339 form are read exactly, other texts
// as the web view reads them.
export function entryTimeMs(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : NaN;
  if (typeof value !== 'string') return NaN;
  const exact = rfc3339Millis(value);
  if (!Number.isNaN(exact)) return exact;
  // Only texts that are not RFC 3339 at all go to the web view's own parser, so an
  // impossible day such as 30 February stays unreadable.
  return /^\d{4}-\d{2}-\d{2}[Tt ]\d{2}:/.test(value) ? NaN : Date.parse(value);
}

const DATE_OPTIONS = { year: 'numeric', month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' };

// Building a formatter costs far more than using one, and a long list formats two dates a card.
const formatters = new Map();
function formatterFor(locale) {
  if (!formatters.has(locale)) formatters.set(locale, new Intl.DateTimeFormat(locale, DATE_OPTIONS));
  return formatters.get(locale);
}

function formatTime(value, locale) {
  const ms = entryTimeMs(value);
  if (Number.isNaN(ms)) return String(value);
  try {
    return formatterFor(locale).format(new Date(ms));
  } catch {
    return String(value);
  }
}

// Reading and formatting a time is among the dearest steps of drawing a card, and entries
// imported together share their times. Kept small: dropped whole when full.
const FORMATTED_LIMIT = 5000;
const formatted = new Map();

// The text of a creation or update time in the interface language ("zh-CN" formats for
// Chinese, "en-US" for everything else). An empty or missing value gives `unknownText`; a
// value that does not read as a date is shown as it is.
export function formatEntryDate(value, language, unknownText) {
  if (value === undefined || value === null || value === '') return unknownText;
  const locale = language === 'zh-CN' ? 'zh-CN' : 'en-US';
  const key = `${locale} ${typeof value} ${value}`;
  let text = formatted.get(key);
  if (text === undefined) {
    if (formatted.size >= FORMATTED_LIMIT) formatted.clear();
    text = formatTime(value, locale);
    formatted.set(key, text);
  }
  return text;
}
