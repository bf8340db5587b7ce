import { useTranslation } from 'react-i18next';
import { PathIcon } from '../../components/PathIcon.jsx';
import { formatUpdatedAt } from './previewRules.js';

// The "updatedAt" line of an entry in the import preview.
export function EntryTime({ entry }) {
  const { t, i18n } = useTranslation();
  return (
    <div className="flex items-center gap-1 text-xs text-gray-500">
      <PathIcon path="System/time-line" className="w-3.5 h-3.5 text-gray-400" />
      <span>{formatUpdatedAt(entry?.updatedAt, i18n.language, t('common.none'))}</span>
    </div>
  );
}
