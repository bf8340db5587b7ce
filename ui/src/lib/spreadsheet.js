// The one wrapper over SheetJS: first-sheet reading, one-sheet workbooks, CSV text.
import * as XLSX from 'xlsx';

const BOM = '\uFEFF';

function firstSheetRows(workbook) {
  const name = workbook.SheetNames[0];
  if (name === undefined) return [];
  // The first row holds the keys; empty cells read as empty text; empty rows are skipped.
  return XLSX.utils.sheet_to_json(workbook.Sheets[name], { defval: '', raw: true, blankrows: false });
}

// Rows of the first sheet of .xlsx/.xls bytes; cells keep the types the file stores.
export function rowsFromWorkbookBytes(bytes) {
  return firstSheetRows(XLSX.read(bytes, { type: 'array' }));
}

// Rows of CSV text; every cell stays text and a leading byte-order mark is dropped.
export function rowsFromCsvText(text) {
  const clean = text.startsWith(BOM) ? text.slice(BOM.length) : text;
  return firstSheetRows(XLSX.read(clean, { type: 'string', raw: true }));
}

function sheetOf(rows) {
  return XLSX.utils.json_to_sheet(rows);
}

// Text in .xlsx XML loses carriage returns (a CR LF pair reads back as LF) and a literal
// "_xHHHH_" reads back as the character it names. OOXML's own escapes keep both: CR becomes
// "_x000D_" and the underscore that starts a literal "_xHHHH_" becomes "_x005F_".
function xlsxText(value) {
  return value.replace(/_(x[0-9A-Fa-f]{4}_)/g, '_x005F_$1').replace(/\r/g, '_x000D_');
}

function xlsxRow(row) {
  return Object.fromEntries(Object.entries(row).map(([key, value]) => [xlsxText(key), typeof value === 'string' ? xlsxText(value) : value]));
}

// .xlsx bytes of one sheet; columns follow the keys in order of first appearance. Every text
// reads back exactly as given. A cell over the format's 32,767 characters fails the whole
// write with "Text length must not exceed 32767 characters".
export function workbookBytes(rows, sheetName) {
  const workbook = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(workbook, sheetOf(rows.map(xlsxRow)), sheetName);
  // Shared strings, as spreadsheet programs write them: the library decodes inline string
  // cells twice on reading, so "&amp;" would come back as "&".
  return new Uint8Array(XLSX.write(workbook, { type: 'array', bookType: 'xlsx', bookSST: true }));
}

const holdsCarriageReturn = (rows) =>
  rows.some((row) => Object.entries(row).some(([key, value]) => key.includes('\r') || (typeof value === 'string' && value.includes('\r'))));

// CSV text of the rows, preceded by a byte-order mark so spreadsheet programs read UTF-8.
// The library quotes cells holding a comma, a quote or a line feed but not a lone carriage
// return, which readers take for the end of the row; such a sheet is written fully quoted.
export function csvText(rows) {
  return BOM + XLSX.utils.sheet_to_csv(sheetOf(rows), { forceQuotes: holdsCarriageReturn(rows) });
}
