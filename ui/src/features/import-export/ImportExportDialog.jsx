import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { PathIcon } from '../../components/PathIcon.jsx';
import { joinClasses } from '../../utils/joinClasses.js';
import { DialogHeader } from './DialogHeader.jsx';
import { FORMATS } from './formats.js';
import { downloadTemplate } from './templateDownload.js';

const LOOKS = {
  import: { icon: 'System/download-2-fill', tile: 'bg-blue-100', iconColour: 'text-blue-600', titleKey: 'actions.importData', start: 'actions.startImport' },
  export: { icon: 'System/upload-2-fill', tile: 'bg-green-100', iconColour: 'text-green-600', titleKey: 'actions.exportData', start: 'actions.startExport' },
};

// The format chooser of the import and export cards. The start button hands the chosen
// format to `onImport` or `onExport` without waiting for the flow and closes the chooser;
// the choice stays while the chooser stays mounted.
export function ImportExportDialog({ isOpen, onClose, onImport, onExport, type = 'import' }) {
  const { t } = useTranslation();
  const [chosen, setChosen] = useState(null);
  const titleId = useId();
  if (!isOpen) return null;

  const look = LOOKS[type] ?? LOOKS.import;
  const importing = type === 'import';
  const start = () => {
    if (!chosen) return;
    (importing ? onImport : onExport)?.(chosen);
    onClose?.();
  };
  const fetchTemplate = (e, kind) => {
    e.stopPropagation();
    downloadTemplate(kind, t);
  };

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-4">
      <div role="dialog" aria-modal="true" aria-labelledby={titleId} className="w-full max-w-lg rounded-2xl bg-white shadow-2xl animate-fade-in">
        <DialogHeader
          icon={look.icon}
          tile={look.tile}
          iconColour={look.iconColour}
          titleId={titleId}
          title={t(look.titleKey)}
          subtitle={t(importing ? 'modals.importExport.importSubtitle' : 'modals.importExport.exportSubtitle')}
          onClose={onClose}
        />

        <div className="px-6 py-4">
          <p id={`${titleId}-prompt`} className="mb-3 text-sm font-medium text-gray-700">
            {t(importing ? 'modals.importExport.importPrompt' : 'modals.importExport.exportPrompt')}
          </p>
          <div role="radiogroup" aria-labelledby={`${titleId}-prompt`} className="space-y-2">
            {FORMATS.map((format) => {
              const selected = chosen === format.id;
              return (
                <div
                  key={format.id}
                  role="radio"
                  aria-checked={selected}
                  aria-label={t(format.nameKey)}
                  tabIndex={0}
                  onClick={() => setChosen(format.id)}
                  onKeyDown={(e) => {
                    if (e.key === 'Enter' || e.key === ' ') {
                      e.preventDefault();
                      setChosen(format.id);
                    }
                  }}
                  className={joinClasses(
                    'flex cursor-pointer items-center gap-3 rounded-xl border-2 p-3 transition-all',
                    selected ? 'border-blue-500 bg-blue-50' : 'border-gray-200 hover:border-gray-300',
                  )}
                >
                  <span
                    aria-hidden="true"
                    className={joinClasses('flex h-4 w-4 shrink-0 items-center justify-center rounded-full border-2', selected ? 'border-blue-500' : 'border-gray-300')}
                  >
                    {selected && <span className="h-2 w-2 rounded-full bg-blue-500" />}
                  </span>
                  <PathIcon path={format.icon} className="w-6 h-6 text-gray-600" />
                  <div className="min-w-0 flex-1">
                    <p className="text-sm font-semibold text-gray-900">{t(format.nameKey)}</p>
                    <p className="text-xs text-gray-500">{t(importing ? format.importDescKey : format.exportDescKey)}</p>
                  </div>
                  {importing && format.hasTemplate && (
                    <button
                      type="button"
                      onClick={(e) => fetchTemplate(e, format.id)}
                      title={t('actions.downloadTemplate')}
                      aria-label={`${t('actions.downloadTemplate')}: ${t(format.nameKey)}`}
                      className="rounded-lg p-1.5 text-gray-500 hover:bg-gray-100"
                    >
                      <PathIcon path="System/download-2-line" className="w-5 h-5 text-gray-500" />
                    </button>
                  )}
                </div>
              );
            })}
          </div>
        </div>

        <div className="flex justify-end gap-3 border-t border-gray-100 px-6 py-4">
          <button type="button" onClick={onClose} className="rounded-lg bg-gray-100 px-4 py-2 text-sm font-medium text-gray-700 hover:bg-gray-200">
            {t('common.cancel')}
          </button>
          <button
            type="button"
            onClick={start}
            disabled={!chosen}
            className="flex items-center gap-2 rounded-lg bg-blue-600 px-4 py-2 text-sm font-medium text-white hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-50"
          >
            {chosen && <PathIcon path={look.icon} className="w-4 h-4 text-gray-50" />}
            {chosen ? t(look.start) : t('modals.importExport.selectFormatFirst')}
          </button>
        </div>
      </div>
    </div>
  );
}
