import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { XMarkIcon } from '@heroicons/react/24/outline';
import { Tabs } from '../../components/Tabs.jsx';
import { TabsList } from '../../components/TabsList.jsx';
import { TabTrigger } from '../../components/TabTrigger.jsx';
import { dropEngineFile } from '../../lib/cimbar.js';
import { GenerateTab } from './GenerateTab.jsx';
import { DecodeTab } from './decode/DecodeTab.jsx';

// The barcode transfer page, kept mounted by the root as a full-screen overlay while the
// vault is open. The receiving side (./decode/) is mounted only while its tab shows in the
// open overlay, so closing or switching away stops any camera or screen capture. The root
// unmounts the page on lock, which drops the payload and the engine's copy of it.
// `ImportPreview` is the import preview dialog the receiving side opens.
export function BarcodeTransferPage({ onClose, onRefresh, passwords = [], visible = false, ImportPreview }) {
  const { t } = useTranslation();
  const [tab, setTab] = useState('generate');

  useEffect(() => () => dropEngineFile(), []);

  return (
    <div className="flex h-full flex-col bg-white">
      <div className="flex items-center justify-between border-b border-gray-200 px-6 py-4">
        <div>
          <h2 className="text-lg font-semibold text-gray-900">{t('cimbar.title')}</h2>
          <p className="text-xs text-gray-500">{t('cimbar.secureOfflineTransfer')}</p>
        </div>
        <button type="button" onClick={onClose} aria-label={t('common.close')} className="rounded-full p-2 text-gray-500 hover:bg-gray-100">
          <XMarkIcon className="h-5 w-5" aria-hidden="true" />
        </button>
      </div>
      <Tabs defaultValue={tab} onChange={setTab} className="px-6">
        <TabsList variant="line">
          <TabTrigger tabValue="generate">{t('actions.generate')}</TabTrigger>
          <TabTrigger tabValue="decode">{t('cimbar.decode')}</TabTrigger>
        </TabsList>
      </Tabs>
      <div className={tab === 'generate' ? 'flex min-h-0 flex-1 flex-col' : 'hidden'}>
        <GenerateTab passwords={passwords} visible={visible} active={visible && tab === 'generate'} />
      </div>
      {visible && tab === 'decode' && (
        <div className="flex min-h-0 flex-1 flex-col">
          <DecodeTab onRefresh={onRefresh} ImportPreview={ImportPreview} />
        </div>
      )}
    </div>
  );
}
