import { useTranslation } from 'react-i18next';
import { PasswordPrompt } from '../../components/PasswordPrompt.jsx';
import { ImportPreviewDialog } from './ImportPreviewDialog.jsx';
import { previewEntries } from './useImportExportFlows.js';

// The overlays of the file flows: the backup password prompt and the import preview, which
// is mounted only while it is open, so every file import starts a fresh preview.
export function ImportExportModals({ flows }) {
  const { t } = useTranslation();
  const { prompt, preview } = flows;
  return (
    <>
      <PasswordPrompt
        isOpen={prompt.isOpen}
        onClose={prompt.onClose}
        onConfirm={prompt.onConfirm}
        title={t(prompt.restoring ? 'modals.password.importBackupTitle' : 'modals.password.exportBackupTitle')}
        message={t(prompt.restoring ? 'modals.password.importBackupMessage' : 'modals.password.exportBackupMessage')}
        placeholder={t('modals.password.placeholder')}
        twice={!prompt.restoring}
      />
      {preview.isOpen && preview.analysis && (
        <ImportPreviewDialog
          isOpen
          onClose={preview.onClose}
          onConfirm={preview.onConfirm}
          importData={previewEntries(preview.analysis)}
          existingData={preview.analysis.existing ?? []}
          conflicts={preview.analysis.conflicts ?? []}
          analysedAt={preview.analysedAt}
        />
      )}
    </>
  );
}
