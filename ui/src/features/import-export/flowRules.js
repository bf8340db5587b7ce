// Rules of the file flows that hold no state: what a cancelled picker answers, how many
// entries an analysis found, and how a failure of the page's own readers and writers is
// put into words.
import { failureText } from '../../i18n/hostMessages.js';

// The command layer's answer when the user closed the open dialog without a choice.
export const NO_FILE_CHOSEN = '未选择文件';

// The entries an import analysis found in the file, new ones and conflicts alike.
export function entryCountOf(analysis) {
  return (analysis?.new?.length ?? 0) + (analysis?.conflicts?.length ?? 0);
}

// Messages of the browser and of the spreadsheet library, recognised by their wording; each
// becomes a sentence of the catalogue with the library's own text after it.
const LIBRARY_TEXTS = [
  [/32767 characters/, 'errors.cellTooLong'],
  [/is not a spreadsheet/i, 'errors.notSpreadsheet'],
  [/\batob\b|not correctly encoded/, 'errors.notBase64'],
  [/JSON/, 'errors.notJson'],
];

// The text to show for `error` (an Error, a host error string, or a reply's message). A
// message the page recognises from a library, or a parse error when `syntaxKey` is given,
// is shown as a sentence of the catalogue followed by the original text in parentheses.
export function libraryFailure(t, error, syntaxKey) {
  const detail = typeof error === 'string' ? error : (error?.message ?? String(error ?? ''));
  if (syntaxKey && error instanceof SyntaxError) return `${t(syntaxKey)} (${detail})`;
  const mapped = failureText(t, detail);
  if (mapped !== detail) return mapped;
  const known = LIBRARY_TEXTS.find(([pattern]) => pattern.test(detail));
  return known ? `${t(known[1])} (${detail})` : detail;
}

// The text of anything a flow caught: its own failures carry finished text, everything else
// goes through the host texts.
export function caughtText(t, error) {
  return error instanceof Error ? error.message : failureText(t, error);
}
