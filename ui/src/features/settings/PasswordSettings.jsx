import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { hostMessage } from '../../i18n/hostMessages.js';
import { PasswordInput } from '../../components/PasswordInput.jsx';

const EMPTY = { current: '', next: '', confirmation: '' };

// The master-password change form; the host has no command for it, so the command layer
// answers with its failure and the form reports that.
export function PasswordSettings() {
  const { t } = useTranslation();
  const [fields, setFields] = useState(EMPTY);
  const set = (name) => (value) => setFields((f) => ({ ...f, [name]: value }));

  const submit = async () => {
    if (fields.next !== fields.confirmation) {
      alert(t('settings.password.mismatch'));
      return;
    }
    if (fields.next === '') {
      alert(t('settings.password.empty'));
      return;
    }
    try {
      const reply = await window.api.changeMasterPassword(fields.current, fields.next);
      if (reply?.success) {
        alert(t('settings.password.success'));
        setFields(EMPTY);
      } else {
        alert(`${t('settings.password.failed')}: ${hostMessage(t, reply?.message)}`);
      }
    } catch (e) {
      console.error('重置密码失败:', e);
      alert(t('settings.password.error'));
    }
  };

  const field = (id, name, labelKey, placeholderKey) => (
    <div>
      <label htmlFor={id} className="mb-1 block text-sm font-medium text-gray-700">
        {t(labelKey)}
      </label>
      <PasswordInput
        id={id}
        value={fields[name]}
        onChange={set(name)}
        placeholder={t(placeholderKey)}
        toggleLabel={t('actions.show')}
        className="rounded-lg px-3 py-2"
      />
    </div>
  );

  return (
    <form
      className="space-y-4 rounded-2xl bg-white p-5 shadow-sm"
      onSubmit={(e) => {
        e.preventDefault();
        submit();
      }}
    >
      {field('settings-current-password', 'current', 'settings.password.current', 'settings.password.currentPlaceholder')}
      {field('settings-new-password', 'next', 'settings.password.new', 'settings.password.newPlaceholder')}
      {field('settings-confirm-password', 'confirmation', 'settings.password.confirm', 'settings.password.confirmPlaceholder')}
      <button type="submit" className="rounded-lg bg-blue-600 px-4 py-2 text-sm font-medium text-white hover:bg-blue-700">
        {t('settings.password.resetButton')}
      </button>
    </form>
  );
}
