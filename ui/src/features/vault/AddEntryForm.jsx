import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useGroups } from '../groups/useGroups.js';
import { EntryFormFrame } from './EntryFormFrame.jsx';
import { EntryFields } from './forms/EntryFields.jsx';
import { StrengthMeter } from './forms/StrengthMeter.jsx';
import { addFormRecord, initialAddState } from './forms/entryRules.js';
import { useEntryForm } from './forms/useEntryForm.js';

// The form for a new entry of one of the five kinds. Each opening starts afresh and reads
// the settings again (they decide whether the strength meter shows).
export function AddEntryForm({ onClose, onSave }) {
  const { t } = useTranslation();
  const { groups } = useGroups();
  const [settings, setSettings] = useState(null);
  const [strength, setStrength] = useState(null);
  // Only the answer for the latest password counts; an earlier check may finish later.
  const latestCheck = useRef(0);

  useEffect(() => {
    let live = true;
    (async () => {
      try {
        const reply = await window.api.getSettings();
        if (!live) return;
        if (reply?.success) setSettings(reply.settings);
        else console.error('加载设置失败:', reply?.message);
      } catch (e) {
        console.error('加载设置失败:', e);
      }
    })();
    return () => {
      live = false;
    };
  }, []);

  const checkStrength = useCallback(async (password) => {
    const check = ++latestCheck.current;
    let result = null;
    try {
      result = await window.api.checkPasswordStrength(password);
    } catch (e) {
      console.error('检查密码强度失败:', e);
    }
    if (check === latestCheck.current) setStrength(result ?? null);
  }, []);

  const entry = useEntryForm(initialAddState(), { mode: 'add', onPasswordChange: checkStrength });
  const showMeter = strength !== null && entry.form.password !== '' && settings?.ui?.showPasswordStrength === true;

  return (
    <EntryFormFrame title={t('vault.addNewRecord')} submitLabel={t('actions.saveRecord')} onClose={onClose} onSubmit={() => onSave(addFormRecord(entry.form))}>
      <EntryFields
        entry={entry}
        groups={groups}
        accountName={t('common.newAccount')}
        passwordMeter={showMeter ? <StrengthMeter result={strength} /> : null}
      />
    </EntryFormFrame>
  );
}
