import { templateTarget } from './formats.js';
import { pickSavePath } from './savePath.js';

const EXAMPLE_LABELS = ['notes1', 'desc1', 'notes2', 'desc2', 'notes3', 'desc3'];

// Saves the import template of `kind` ("excel" or "csv") where the user chooses, with the
// example texts of the interface language. The chosen path is used as it is. Reports with
// an alert; a cancelled dialog ends silently.
export async function downloadTemplate(kind, t) {
  try {
    const target = templateTarget(kind, t);
    const path = await pickSavePath(target.filters, target.defaultName);
    if (path === null) return;
    const labels = Object.fromEntries(EXAMPLE_LABELS.map((name) => [name, t(`modals.importExport.examples.${name}`)]));
    const template = await window.api.generateImportTemplate(kind, {
      sheetName: 'Template',
      templateDefaultName: t('modals.importExport.templateDefaultName'),
      labels,
    });
    if (!template?.success) {
      alert(`${t('errors.templateGenerateFailed')}: ${template?.message ?? ''}`);
      return;
    }
    if (kind === 'excel') await window.api.writeBinaryFile(path, template.data);
    else await window.api.writeTextFile(path, template.data);
    alert(`${t('common.templateDownloadSuccess')}: ${path}`);
  } catch (e) {
    alert(`${t('common.error')}: ${e?.message ?? e}`);
  }
}
