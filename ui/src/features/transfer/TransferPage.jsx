import { useTranslation } from 'react-i18next';
import { XMarkIcon } from '@heroicons/react/24/outline';

// The barcode transfer page; the overlay of the root slides it in and out.
export function TransferPage({ onClose }) {
  const { t } = useTranslation();
  return (
    <div className="flex h-full flex-col bg-white">
      <div className="flex items-center justify-between border-b border-gray-200 px-6 py-4">
        <h2 className="text-lg font-semibold text-gray-900">{t('cimbar.title')}</h2>
        <button type="button" onClick={onClose} aria-label={t('common.close')} className="rounded-full p-2 text-gray-500 hover:bg-gray-100">
          <XMarkIcon className="h-5 w-5" aria-hidden="true" />
        </button>
      </div>
      <p className="p-6 text-sm text-gray-500">{t('cimbar.secureOfflineTransfer')}</p>
    </div>
  );
}
