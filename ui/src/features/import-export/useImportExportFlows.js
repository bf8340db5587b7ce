import { useCallback, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { hostMessage } from '../../i18n/hostMessages.js';
import { FILE_TYPE, exportTarget, importFilter, withExtension } from './formats.js';
import { pickSavePath } from './savePath.js';
import { NO_FILE_CHOSEN, caughtText, entryCountOf, libraryFailure } from './flowRules.js';

const UNREADABLE_BACKUP = '读取文件失败: 读取文件失败';

// The number of entries stored now, read from the vault itself.
async function currentCount(fallback) {
  try {
    const list = await window.api.getPasswords();
    return Array.isArray(list) ? list.length : fallback;
  } catch {
    return fallback;
  }
}

function failure(message) {
  return new Error(message ?? '');
}

// The entries a preview lists and the merge receives: the new ones, then the incoming side
// of each conflict, all carrying the ids the analysis gave them.
export function previewEntries(analysis) {
  return [...(analysis?.new ?? []), ...(analysis?.conflicts ?? []).map((c) => c.imported)];
}

// The file flows that the application root runs for the import and export choosers:
// picking files, the backup password prompt and the import preview. Every flow reports
// with an alert. `onVaultChanged` reloads the entry list after an import or a restore;
// `entryCount` is the size of the vault as the page holds it, named before a restore when
// the vault cannot be counted afresh.
// `reset()` forgets everything pending (the vault was locked); a flow still waiting on the
// host when that happens opens nothing afterwards.
export function useImportExportFlows({ onVaultChanged, entryCount = 0 }) {
  const { t } = useTranslation();
  const [backupImport, setBackupImport] = useState(null);
  const [backupExport, setBackupExport] = useState(null);
  const [promptOpen, setPromptOpen] = useState(false);
  const [analysis, setAnalysis] = useState(null);
  const [analysedAt, setAnalysedAt] = useState(undefined);
  const [previewOpen, setPreviewOpen] = useState(false);
  const generation = useRef(0);

  const reset = useCallback(() => {
    generation.current += 1;
    setBackupImport(null);
    setBackupExport(null);
    setPromptOpen(false);
    setAnalysis(null);
    setPreviewOpen(false);
  }, []);

  const startImport = async (format) => {
    const started = generation.current;
    const current = () => generation.current === started;
    try {
      const filters = importFilter(format, t);
      if (!filters) throw failure(t('errors.unsupportedFileType'));
      const picked = await window.api.selectFile(filters);
      if (!picked?.success && picked?.message === NO_FILE_CHOSEN) return;
      if (!picked?.success) throw failure(hostMessage(t, picked?.message));
      if (format === 'korvane') {
        const text = await window.api.readFile(picked.filePath);
        if (typeof text !== 'string') throw failure(hostMessage(t, UNREADABLE_BACKUP));
        let backupData;
        try {
          backupData = JSON.parse(text);
        } catch (e) {
          throw failure(libraryFailure(t, e, 'errors.notBackupFile'));
        }
        if (!current()) return;
        setBackupImport({ apiCall: 'importKorvaneBackup', backupData, filePath: picked.filePath, fileType: 'korvane' });
        setPromptOpen(true);
        return;
      }
      const startedAt = Date.now();
      const answer = await window.api.importPasswords(picked.filePath, FILE_TYPE[format]);
      if (!answer?.success) throw failure(libraryFailure(t, answer?.message));
      if (!current()) return;
      // Nothing to write: a file that is no spreadsheet of entries, or a header without rows.
      if (entryCountOf(answer.analysis) === 0) throw failure(t('errors.noEntriesInFile'));
      if (answer.requiresPreview) {
        setAnalysis(answer.analysis);
        setAnalysedAt(startedAt);
        setPreviewOpen(true);
        return;
      }
      const result = await window.api.processImportWithResolution(answer.analysis?.new ?? [], { mode: 'add', conflicts: {} });
      if (!result?.success) throw failure(hostMessage(t, result?.message));
      alert(`${t('common.importSuccess')} ${hostMessage(t, result.message, { count: result.importedCount })}`);
      await onVaultChanged();
    } catch (e) {
      alert(`${t('errors.importFailed')}: ${caughtText(t, e)}`);
    }
  };

  const startExport = async (format) => {
    const started = generation.current;
    try {
      const target = exportTarget(format, t);
      if (!target) throw failure(t('errors.unsupportedFileType'));
      const picked = await pickSavePath(target.filters, target.defaultName);
      if (picked === null) return;
      const filePath = withExtension(picked, target.extension);
      if (format === 'korvane') {
        if (generation.current !== started) return;
        setBackupExport({ filePath, fileType: 'korvane' });
        setPromptOpen(true);
        return;
      }
      const answer = await window.api.exportPasswords(filePath, FILE_TYPE[format]);
      if (!answer?.success) throw failure(libraryFailure(t, answer?.message));
      alert(`${t('common.exportSuccess')} ${hostMessage(t, answer.message)}`);
    } catch (e) {
      alert(`${t('errors.exportFailed')}: ${caughtText(t, e)}`);
    }
  };

  const closePrompt = () => {
    setBackupImport(null);
    setBackupExport(null);
    setPromptOpen(false);
  };

  // The prompt hands over the password before it asks to close, so the pending request is
  // taken from this render.
  const confirmPrompt = async (password) => {
    const restoring = backupImport;
    const exporting = backupExport;
    closePrompt();
    try {
      if (restoring) {
        // The backup replaces the whole vault: it is opened and counted first, and restored
        // only once the user has seen both sizes and agreed.
        const checked = await window.api.importKorvaneBackup(restoring.backupData, password, { dryRun: true });
        if (!checked?.success) throw failure(hostMessage(t, checked?.message));
        const question = t('modals.restoreConfirm.message', { current: await currentCount(entryCount), backup: checked.restoredCount });
        if ((await window.confirm(question)) !== true) return;
        const answer = await window.api.importKorvaneBackup(restoring.backupData, password);
        if (!answer?.success) throw failure(hostMessage(t, answer?.message));
        alert(`${t('common.restoreSuccess')} ${hostMessage(t, answer.message, { count: answer.restoredCount })}`);
        await onVaultChanged();
      } else if (exporting) {
        const answer = await window.api.createBackup(password);
        if (!answer?.success) throw failure(hostMessage(t, answer?.message));
        const written = await window.api.writeFile(exporting.filePath, JSON.stringify(answer.backupData, null, 2));
        if (written !== true) throw failure(t('errors.readFailed'));
        alert(t('common.exportSuccess'));
      }
    } catch (e) {
      alert(`${t('common.error')}: ${caughtText(t, e)}`);
    }
  };

  const closePreview = () => {
    setPreviewOpen(false);
    setAnalysis(null);
  };

  const confirmPreview = async (resolution) => {
    const entries = previewEntries(analysis);
    closePreview();
    const answer = await window.api.processImportWithResolution(entries, resolution);
    if (answer?.success) {
      alert(`${t('common.importSuccess')} ${hostMessage(t, answer.message, { count: answer.importedCount })}`);
      await onVaultChanged();
    } else {
      alert(`${t('errors.importFailed')}: ${hostMessage(t, answer?.message)}`);
    }
  };

  return {
    startImport,
    startExport,
    reset,
    prompt: { isOpen: promptOpen, restoring: backupImport !== null, onConfirm: confirmPrompt, onClose: closePrompt },
    preview: { isOpen: previewOpen, analysis, analysedAt, onConfirm: confirmPreview, onClose: closePreview },
  };
}
