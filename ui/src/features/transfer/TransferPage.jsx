import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { XMarkIcon } from '@heroicons/react/24/outline';
import { joinClasses } from '../../utils/joinClasses.js';
import { DecodeTab } from './decode/DecodeTab.jsx';

const TABS = ['generate', 'decode'];

// The barcode transfer page; the overlay of the root slides it in and out. The receiving
// tab is mounted only while it shows in the open overlay, so closing the overlay stops any
// capture and drops what was received. `ImportPreview` is the import preview dialog.
export function TransferPage({ onClose, onRefresh, visible = false, ImportPreview }) {
  const { t } = useTranslation();
  const [tab, setTab] = useState('generate');
  const tabLabel = { generate: t('actions.generate'), decode: t('cimbar.decode') };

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
      {tab === 'generate' && <p className="p-6 text-sm text-gray-500">{t('cimbar.secureOfflineTransfer')}</p>}
      {visible && tab === 'decode' && <DecodeTab onRefresh={onRefresh} ImportPreview={ImportPreview} />}
    </div>
  );
}
