// The three file formats of the chooser and the dialog settings of each flow.

export const FORMATS = [
  { id: 'excel', nameKey: 'common.fileTypes.excel', importDescKey: 'modals.importExport.excelImportDesc', exportDescKey: 'modals.importExport.excelExportDesc', icon: 'Document/file-excel-2-fill', hasTemplate: true },
  { id: 'csv', nameKey: 'common.fileTypes.csv', importDescKey: 'modals.importExport.csvImportDesc', exportDescKey: 'modals.importExport.csvExportDesc', icon: 'Document/file-text-fill', hasTemplate: true },
  { id: 'korvane', nameKey: 'common.fileTypes.korvane', importDescKey: 'modals.importExport.korvaneImportDesc', exportDescKey: 'modals.importExport.korvaneExportDesc', icon: 'System/lock-fill', hasTemplate: false },
];

const NAME_KEYS = Object.fromEntries(FORMATS.map((f) => [f.id, f.nameKey]));

const IMPORT_EXTENSIONS = { excel: ['xlsx', 'xls'], csv: ['csv', 'txt'], korvane: ['korvane'] };

// Export and template files get exactly one extension each; the default names are texts of
// the interface language.
const EXPORT_FILES = {
  excel: { extension: 'xlsx', nameKey: 'exportFiles.passwords' },
  csv: { extension: 'csv', nameKey: 'exportFiles.passwords' },
  korvane: { extension: 'korvane', nameKey: 'exportFiles.backup' },
};

// The command layer's file type of a spreadsheet format.
export const FILE_TYPE = { excel: 'excel', csv: 'text' };

// The one filter of an open dialog for `format`, named by the format's text; null for an
// unknown format.
export function importFilter(format, t) {
  const extensions = IMPORT_EXTENSIONS[format];
  return extensions ? [{ name: t(NAME_KEYS[format]), extensions }] : null;
}

// Filter, default name and extension of a save dialog for `format`; null when unknown.
export function exportTarget(format, t) {
  const file = EXPORT_FILES[format];
  if (!file) return null;
  return { filters: [{ name: t(NAME_KEYS[format]), extensions: [file.extension] }], defaultName: `${t(file.nameKey)}.${file.extension}`, extension: `.${file.extension}` };
}

// The save dialog of a template download; the file name is the translated template name.
export function templateTarget(kind, t) {
  const extension = kind === 'excel' ? 'xlsx' : 'csv';
  return { filters: [{ name: t(NAME_KEYS[kind]), extensions: [extension] }], defaultName: `${t('modals.importExport.templateDefaultName')}.${extension}` };
}

// `path` with `extension` appended unless it already ends with it; the test is
// case-sensitive, so "x.XLSX" becomes "x.XLSX.xlsx", which the save dialog's grant admits.
export function withExtension(path, extension) {
  return path.endsWith(extension) ? path : path + extension;
}
