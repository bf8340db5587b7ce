import { useMemo } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { XMarkIcon } from '@heroicons/react/24/outline';
import { CopyButton } from '../../../components/CopyButton.jsx';
import { useEscapeKey } from '../../../hooks/useEscapeKey.js';
import { viewData } from './dataViewer.js';

// The full content of a Base64 or JSON entry, decoded or indented, above everything else.
export function DataViewerModal({ isOpen, onClose, title, data, type = 'text' }) {
  const { t } = useTranslation();
  const { result, error } = useMemo(() => (isOpen ? viewData(data, type) : { result: '', error: null }), [isOpen, data, type]);
  useEscapeKey(isOpen, onClose);
  if (!isOpen) return null;

  return createPortal(
    <div className="fixed inset-0 flex items-center justify-center p-4" style={{ zIndex: 999999 }}>
      <div className="absolute inset-0 bg-black/50" onClick={onClose} aria-hidden="true" />
      <div
        role="dialog"
        aria-modal="true"
        aria-label={title}
        className="relative flex max-h-[70vh] w-full max-w-xl flex-col overflow-hidden rounded-2xl bg-white shadow-2xl"
        style={{ zIndex: 1000000 }}
      >
        <div className="flex items-center justify-between border-b border-gray-100 px-5 py-3">
          <h3 className="text-base font-semibold text-gray-900">{title}</h3>
          <button type="button" onClick={onClose} aria-label={t('common.close')} className="rounded-full p-1 text-gray-400 hover:bg-gray-100">
            <XMarkIcon className="h-5 w-5" aria-hidden="true" />
          </button>
        </div>
        <div className="min-h-0 flex-1 space-y-4 overflow-y-auto px-5 py-4">
          {error ? (
            <div role="alert" className="rounded-lg border border-red-200 bg-red-50 p-3 text-sm text-red-700">
              <p>{t(error.key)}</p>
              {error.detail && <p className="mt-1 break-all font-mono text-xs text-red-500">{error.detail}</p>}
            </div>
          ) : (
            <>
              {result && (
                <section aria-label={type === 'base64' ? t('viewer.decoded') : t('viewer.formatted')}>
                  <div className="mb-1 flex items-center justify-between">
                    <h4 className="text-sm font-medium text-gray-700">{type === 'base64' ? t('viewer.decoded') : t('viewer.formatted')}</h4>
                    <CopyButton text={result} label={t('common.copy')} />
                  </div>
                  <pre className="max-h-48 overflow-auto whitespace-pre-wrap break-all rounded-lg bg-gray-50 p-3 font-mono text-xs text-gray-800">{result}</pre>
                </section>
              )}
              <section aria-label={t('viewer.raw')}>
                <div className="mb-1 flex items-center justify-between">
                  <h4 className="text-sm font-medium text-gray-700">{t('viewer.raw')}</h4>
                  <CopyButton text={data ?? ''} label={t('viewer.copyRaw')} />
                </div>
                <pre className="max-h-20 overflow-auto whitespace-pre-wrap break-all rounded-lg bg-gray-50 p-2 font-mono text-[11px] text-gray-500">{data}</pre>
              </section>
            </>
          )}
        </div>
        <div className="flex justify-end border-t border-gray-100 px-5 py-3">
          <button type="button" onClick={onClose} className="rounded-lg bg-gray-100 px-4 py-2 text-sm font-medium text-gray-700 hover:bg-gray-200">
            {t('common.close')}
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
