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

// .xlsx bytes of one sheet; columns follow the keys in order of first appearance.
export function workbookBytes(rows, sheetName) {
  const workbook = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(workbook, sheetOf(rows), sheetName);
  return new Uint8Array(XLSX.write(workbook, { type: 'array', bookType: 'xlsx' }));
}

// CSV text of the rows, preceded by a byte-order mark so spreadsheet programs read UTF-8.
export function csvText(rows) {
  return BOM + XLSX.utils.sheet_to_csv(sheetOf(rows));
}
