import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { useGroups } from '../groups/useGroups.js';
import { EntryFormFrame } from './EntryFormFrame.jsx';
import { EntryFields } from './forms/EntryFields.jsx';
import { editFormRecord, initialEditState } from './forms/entryRules.js';
import { useEntryForm } from './forms/useEntryForm.js';

function EditFormBody({ password, onClose, onSave }) {
  const { t } = useTranslation();
  const { groups } = useGroups();
  const entry = useEntryForm(initialEditState(password), { mode: 'edit' });
  const { setForm } = entry;

  useEffect(() => {
    setForm(initialEditState(password));
  }, [password, setForm]);

  return (
    <EntryFormFrame title={t('vault.editRecord')} submitLabel={t('actions.saveChanges')} onClose={onClose} onSubmit={() => onSave(editFormRecord(password, entry.form))}>
      <EntryFields entry={entry} groups={groups} accountName={entry.form.username || t('common.newAccount')} />
    </EntryFormFrame>
  );
}

// The form for an existing entry (`password`, as the vault list holds it). It takes the
// entry over again whenever that prop changes, and shows nothing without one.
export function EditEntryForm({ password, onClose, onSave }) {
  if (!password) return null;
  return <EditFormBody password={password} onClose={onClose} onSave={onSave} />;
}
