import { useTranslation } from 'react-i18next';
import { PathIcon } from '../../components/PathIcon.jsx';
import { joinClasses } from '../../utils/joinClasses.js';

// The head of the chooser and the preview: an icon on a coloured tile, the title (whose id
// names the dialog), a subtitle line and the close icon.
export function DialogHeader({ icon, tile, iconColour, titleId, title, subtitle, onClose }) {
  const { t } = useTranslation();
  return (
    <div className="flex items-center gap-3 border-b border-gray-100 px-6 py-4">
      <div className={joinClasses('rounded-xl p-2', tile)}>
        <PathIcon path={icon} className={joinClasses('w-6 h-6', iconColour)} />
      </div>
      <div className="min-w-0 flex-1">
        <h2 id={titleId} className="text-lg font-semibold text-gray-900">
          {title}
        </h2>
        <p className="text-sm text-gray-500">{subtitle}</p>
      </div>
      <button type="button" onClick={() => onClose?.()} aria-label={t('common.close')} className="rounded-full p-1 text-gray-400 hover:bg-gray-100">
        <PathIcon path="System/close-line" className="w-5 h-5 text-gray-500" />
      </button>
    </div>
  );
}
