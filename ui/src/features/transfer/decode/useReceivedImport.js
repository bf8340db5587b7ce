import { useCallback, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { failureText, hostMessage } from '../../../i18n/hostMessages.js';
import { FALLBACK_FILENAME, previewOfAnalysis } from './decoderRules.js';

const CLOSED = { isOpen: false, importData: [], conflicts: [] };

function download(blob, filename) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = filename || FALLBACK_FILENAME;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

// The transfer page's side of a received file: unpacked entries go through the analysis
// into the import preview and, once confirmed, into the vault; any other file is saved
// as a download.
export function useReceivedImport({ onRefresh }) {
  const { t } = useTranslation();
  const [status, setStatus] = useState({ text: '', style: 'info' });
  const [preview, setPreview] = useState(CLOSED);

  const handleDecoded = useCallback(
    async ({ filename, data, isPayload }) => {
      if (!isPayload) {
        download(data, filename);
        setStatus({ text: t('cimbar.decodeSuccess'), style: 'success' });
        return;
      }
      setStatus({ text: t('common.loading'), style: 'info' });
      try {
        const reply = await window.api.invoke('analyze_import_data', { passwords: data, masterPassword: window.__masterPassword || '' });
        setPreview({ isOpen: true, ...previewOfAnalysis(reply, data) });
        setStatus({ text: '', style: 'info' });
      } catch (e) {
        console.error('Analysis failed:', e);
        setStatus({ text: t('errors.importFailed'), style: 'error' });
      }
    },
    [t],
  );

  const confirmPreview = async (resolution) => {
    try {
      const reply = await window.api.invoke('process_import_with_resolution', {
        passwords: preview.importData,
        resolution,
        masterPassword: window.__masterPassword || '',
      });
      if (reply?.success) {
        setPreview(CLOSED);
        setStatus({ text: `${t('common.importSuccess')} ${hostMessage(t, reply.message, { count: reply.importedCount })}`, style: 'success' });
        onRefresh?.();
      } else {
        alert(hostMessage(t, reply?.message) || t('errors.importFailed'));
      }
    } catch (e) {
      alert(failureText(t, e));
    }
  };

  // A preview closed without confirming writes nothing, and says so.
  const closePreview = () => {
    setPreview(CLOSED);
    setStatus({ text: t('cimbar.importCancelled'), style: 'info' });
  };

  return { status, preview, handleDecoded, confirmPreview, closePreview };
}
