// The file import and export of the page: the format chooser, the import preview, and the
// flows the application root runs for them.
export { ImportExportDialog } from './ImportExportDialog.jsx';
export { ImportPreviewDialog } from './ImportPreviewDialog.jsx';
export { ImportExportModals } from './ImportExportModals.jsx';
export { useImportExportFlows } from './useImportExportFlows.js';
