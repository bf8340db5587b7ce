import { useTranslation } from 'react-i18next';
import { PathIcon } from '../../components/PathIcon.jsx';
import { SecretValue } from './SecretValue.jsx';
import { EntryTime } from './EntryTime.jsx';
import { kindLabel } from './previewRules.js';

// An incoming entry whose website and user name the vault does not hold yet.
export function NewEntryRow({ entry, revealed, onToggleReveal }) {
  const { t } = useTranslation();
  const website = entry?.website || t('common.unknown');
  const username = entry?.username || t('common.optional');
  return (
    <li aria-label={`${website} · ${username}`} className="flex flex-wrap items-center gap-x-3 gap-y-1 rounded-xl border border-gray-200 bg-white p-3 text-sm">
      <PathIcon path="System/checkbox-circle-fill" className="w-4 h-4 text-green-500" />
      <span className="font-semibold text-gray-900">{website}</span>
      <span className="text-gray-400">·</span>
      <span className="text-gray-600">{username}</span>
      <span className="rounded bg-gray-100 px-1.5 py-0.5 text-xs text-gray-600">{kindLabel(t, entry?.type)}</span>
      <SecretValue entry={entry} revealed={revealed} onToggle={onToggleReveal} />
      <EntryTime entry={entry} />
      <span className="ml-auto rounded bg-green-100 px-2 py-0.5 text-xs font-medium text-green-700">{t('modals.importPreview.new')}</span>
    </li>
  );
}
