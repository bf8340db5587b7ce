import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { XMarkIcon } from '@heroicons/react/24/outline';
import { joinClasses } from '../../utils/joinClasses.js';
import { BarcodeDecoderView } from './decode/BarcodeDecoderView.jsx';
import { useReceivedImport } from './decode/useReceivedImport.js';

const TABS = ['generate', 'decode'];

// The barcode transfer page; the overlay of the root slides it in and out. The receiving
// view runs only while the overlay shows its tab: closing the overlay stops the capture
// and forgets what was received. `ImportPreview` is the import preview dialog the root
// hands in.
export function TransferPage({ onClose, onRefresh, visible = false, ImportPreview }) {
  const { t } = useTranslation();
  const [tab, setTab] = useState('generate');
  const received = useReceivedImport({ onRefresh });
  const { drop } = received;

  useEffect(() => {
    if (!visible) drop();
  }, [visible, drop]);

  const tabLabel = { generate: t('actions.generate'), decode: t('cimbar.decode') };
  const statusColour = { success: 'text-green-600', error: 'text-red-600', info: 'text-gray-700' };

  return (
    <div className="flex h-full flex-col bg-white">
      <div className="flex items-center justify-between border-b border-gray-200 px-6 py-4">
        <h2 className="text-lg font-semibold text-gray-900">{t('cimbar.title')}</h2>
        <button type="button" onClick={onClose} aria-label={t('common.close')} className="rounded-full p-2 text-gray-500 hover:bg-gray-100">
          <XMarkIcon className="h-5 w-5" aria-hidden="true" />
        </button>
      </div>
      <div role="tablist" className="flex gap-2 border-b border-gray-200 px-6">
        {TABS.map((id) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={tab === id}
            onClick={() => setTab(id)}
            className={joinClasses('px-3 py-2 text-sm', tab === id ? 'border-b-2 border-blue-500 text-blue-600' : 'text-gray-500 hover:text-gray-800')}
          >
            {tabLabel[id]}
          </button>
        ))}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto p-6">
        {tab === 'generate' && <p className="text-sm text-gray-500">{t('cimbar.secureOfflineTransfer')}</p>}
        {tab === 'decode' && visible && <BarcodeDecoderView onDecoded={received.handleDecoded} />}
        {received.status.text && <p className={joinClasses('mt-4 text-center text-sm', statusColour[received.status.style])}>{received.status.text}</p>}
      </div>
      {ImportPreview && (
        <ImportPreview
          isOpen={received.preview.isOpen}
          importData={received.preview.importData}
          existingData={[]}
          conflicts={received.preview.conflicts}
          onClose={received.closePreview}
          onConfirm={received.confirmPreview}
        />
      )}
    </div>
  );
}
