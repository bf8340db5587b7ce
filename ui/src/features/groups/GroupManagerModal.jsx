import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { FolderPlusIcon, PencilSquareIcon, TrashIcon, XMarkIcon } from '@heroicons/react/24/outline';
import { failureText } from '../../i18n/hostMessages.js';
import { DEFAULT_GROUP_FORM, GROUP_ICON_CATALOGUE, categoryOfIcon } from './catalogue.js';
import { ColorChoice } from './ColorChoice.jsx';
import { GroupIcon } from './GroupIcon.jsx';
import { IconPicker } from './IconPicker.jsx';
import { useEscapeKey } from '../../hooks/useEscapeKey.js';

// The dialog that creates, edits and deletes groups. Its state outlives closing: while
// `isOpen` is false nothing is drawn, and reopening shows the form, the edit and the tab as
// they were left. `onAdd`, `onUpdate` and `onDelete` return promises that reject with the
// host's error text.
export function GroupManagerModal({ isOpen, onClose, groups, onAdd, onUpdate, onDelete }) {
  const { t } = useTranslation();
  const [editingId, setEditingId] = useState(null);
  const [form, setForm] = useState(DEFAULT_GROUP_FORM);
  const [category, setCategory] = useState(GROUP_ICON_CATALOGUE[0][0]);
  const [saving, setSaving] = useState(false);
  // A second Enter can arrive before the first save's state update has rendered.
  const savingNow = useRef(false);

  useEscapeKey(isOpen, onClose);

  if (!isOpen) return null;

  const editing = editingId !== null;
  const canSave = form.name.trim() !== '' && !saving;
  const change = (key) => (value) => setForm((f) => ({ ...f, [key]: value }));

  const resetForm = () => {
    setForm(DEFAULT_GROUP_FORM);
    setEditingId(null);
  };

  const save = async () => {
    if (form.name.trim() === '' || savingNow.current) return;
    savingNow.current = true;
    setSaving(true);
    try {
      if (editing) await onUpdate(editingId, form.name, form.color, form.icon, form.iconColor);
      else await onAdd(form.name, form.color, form.icon, form.iconColor);
      resetForm();
    } catch (e) {
      alert(`${t('common.error')}: ${failureText(t, e)}`);
    }
    savingNow.current = false;
    setSaving(false);
  };

  const startEdit = (group) => {
    setEditingId(group.id);
    setForm({ name: group.name ?? '', color: group.color ?? '', iconColor: group.iconColor || '#ffffff', icon: group.icon ?? '' });
    const found = categoryOfIcon(group.icon);
    if (found) setCategory(found);
  };

  const remove = async (group) => {
    if ((await window.confirm(t('groups.deleteConfirm'))) !== true) return;
    try {
      await onDelete(group.id);
    } catch (e) {
      alert(`${t('errors.deleteFailed')}: ${failureText(t, e)}`);
    }
  };

  const title = editing ? t('groups.edit') : t('groups.manage');
  const saveLabel = saving ? t('common.saving') : editing ? t('actions.saveChanges') : t('actions.createGroup');

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-4 backdrop-blur-sm">
      <div role="dialog" aria-modal="true" aria-label={title} className="flex max-h-[92vh] w-full max-w-[32rem] flex-col overflow-hidden rounded-2xl bg-white shadow-2xl">
        <div className="flex shrink-0 items-center justify-between border-b border-gray-100 px-6 py-4">
          <div className="flex items-center gap-3">
            <span className="flex h-9 w-9 items-center justify-center rounded-xl bg-gradient-to-br from-blue-500 to-indigo-600">
              <FolderPlusIcon className="h-5 w-5 text-white" aria-hidden="true" />
            </span>
            <h2 className="text-lg font-semibold text-gray-900">{title}</h2>
          </div>
          <button type="button" onClick={onClose} aria-label={t('common.close')} className="rounded-full p-1 text-gray-400 hover:bg-gray-100">
            <XMarkIcon className="h-5 w-5" aria-hidden="true" />
          </button>
        </div>

        <div className="min-h-0 flex-1 space-y-5 overflow-y-auto px-6 py-5">
          <div className="flex items-center gap-3">
            <span
              className="flex h-12 w-12 shrink-0 items-center justify-center rounded-xl"
              style={{ backgroundColor: form.color, border: `2px solid ${form.color}` }}
            >
              <GroupIcon icon={form.icon} color={form.iconColor} size={24} />
            </span>
            <input
              type="text"
              value={form.name}
              onChange={(e) => change('name')(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === 'Enter') {
                  e.preventDefault();
                  save();
                }
              }}
              placeholder={t('groups.namePlaceholder')}
              className="min-w-0 flex-1 rounded-xl border border-gray-300 px-4 py-2.5 text-gray-900 focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200"
            />
          </div>

          <ColorChoice label={t('groups.bgColor')} value={form.color} onChange={change('color')} look="fill" />
          <ColorChoice label={t('groups.iconColor')} value={form.iconColor} onChange={change('iconColor')} look="ring" />

          <div>
            <p className="mb-2 text-sm font-medium text-gray-700">{t('groups.icon')}</p>
            <IconPicker
              category={category}
              onCategoryChange={setCategory}
              icon={form.icon}
              color={form.color}
              iconColor={form.iconColor}
              onChange={change('icon')}
            />
          </div>

          <div className="flex justify-end gap-2">
            {editing && (
              <button type="button" onClick={resetForm} className="rounded-xl border border-gray-300 px-4 py-2 text-sm font-medium text-gray-700 hover:bg-gray-50">
                {t('actions.cancelEdit')}
              </button>
            )}
            <button
              type="button"
              onClick={save}
              disabled={!canSave}
              className="rounded-xl bg-blue-600 px-4 py-2 text-sm font-medium text-white hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-50"
            >
              {saveLabel}
            </button>
          </div>

          <section aria-label={t('groups.existingGroups')}>
            <h3 className="mb-2 text-sm font-semibold text-gray-700">
              {t('groups.existingGroups')}
              {groups.length > 0 && ` (${groups.length})`}
            </h3>
            {groups.length === 0 ? (
              <p className="text-sm text-gray-500">{t('groups.noGroups')}</p>
            ) : (
              <ul className="space-y-2">
                {groups.map((group) => (
                  <li
                    key={group.id}
                    aria-current={group.id === editingId ? 'true' : undefined}
                    className={`flex items-center gap-3 rounded-xl border px-3 py-2 ${
                      group.id === editingId ? 'border-blue-400 bg-blue-50' : 'border-gray-200 bg-white'
                    }`}
                  >
                    <span className="flex h-8 w-8 shrink-0 items-center justify-center rounded-lg" style={{ backgroundColor: group.color }}>
                      <GroupIcon icon={group.icon} color={group.iconColor || '#ffffff'} size={16} />
                    </span>
                    <span className="min-w-0 flex-1 truncate text-sm font-medium text-gray-900">{group.name}</span>
                    <button type="button" onClick={() => startEdit(group)} aria-label={t('common.edit')} title={t('common.edit')} className="rounded-lg p-1.5 text-gray-400 hover:bg-gray-100 hover:text-blue-600">
                      <PencilSquareIcon className="h-4 w-4" aria-hidden="true" />
                    </button>
                    <button type="button" onClick={() => remove(group)} aria-label={t('common.delete')} title={t('common.delete')} className="rounded-lg p-1.5 text-gray-400 hover:bg-gray-100 hover:text-red-600">
                      <TrashIcon className="h-4 w-4" aria-hidden="true" />
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </section>
        </div>
      </div>
    </div>
  );
}
