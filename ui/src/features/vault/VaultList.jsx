import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ArrowPathIcon, FolderPlusIcon, PlusIcon } from '@heroicons/react/24/outline';
import { useGroups } from '../groups/useGroups.js';
import { GroupManagerModal } from '../groups/GroupManagerModal.jsx';

// The vault's entries, one line each, until the card list replaces it.
export function VaultList({ passwords, isLoading, onAddPassword, onRefresh }) {
  const { t } = useTranslation();
  const { groups, addGroup, updateGroup, deleteGroup } = useGroups();
  const [managerOpen, setManagerOpen] = useState(false);
  return (
    <section className="mx-auto max-w-4xl p-6 pb-24" aria-label={t('header.vault')}>
      <div className="mb-4 flex items-center justify-between">
        <h2 className="text-xl font-semibold text-gray-900">{t('header.vault')}</h2>
        <div className="flex gap-2">
          <button type="button" onClick={() => setManagerOpen(true)} title={t('groups.manageGroups')} aria-label={t('groups.manageGroups')} className="rounded-lg p-2 text-gray-500 hover:bg-gray-100">
            <FolderPlusIcon className="h-5 w-5" aria-hidden="true" />
          </button>
          <button type="button" onClick={onRefresh} aria-label={t('common.loading')} className="rounded-lg p-2 text-gray-500 hover:bg-gray-100">
            <ArrowPathIcon className={isLoading ? 'h-5 w-5 animate-spin' : 'h-5 w-5'} aria-hidden="true" />
          </button>
          <button type="button" onClick={onAddPassword} className="flex items-center gap-1 rounded-lg bg-blue-600 px-3 py-2 text-sm font-medium text-white hover:bg-blue-700">
            <PlusIcon className="h-4 w-4" aria-hidden="true" />
            {t('common.add')}
          </button>
        </div>
      </div>
      {passwords.length === 0 ? (
        <div className="rounded-2xl border border-dashed border-gray-300 bg-white/60 p-10 text-center">
          <p className="text-lg font-medium text-gray-700">{t('vault.noPasswords')}</p>
          <p className="mt-1 text-sm text-gray-500">{t('vault.noPasswordsDesc')}</p>
        </div>
      ) : (
        <ul className="divide-y divide-gray-100 rounded-2xl bg-white shadow-sm">
          {passwords.map((entry) => (
            <li key={entry.id} className="flex justify-between px-4 py-3 text-sm">
              <span className="font-medium text-gray-900">{entry.website}</span>
              <span className="text-gray-500">{entry.username}</span>
            </li>
          ))}
        </ul>
      )}
      <GroupManagerModal
        isOpen={managerOpen}
        onClose={() => setManagerOpen(false)}
        groups={groups}
        onAdd={addGroup}
        onUpdate={updateGroup}
        onDelete={deleteGroup}
      />
    </section>
  );
}
