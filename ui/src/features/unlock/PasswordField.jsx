import { useTranslation } from 'react-i18next';
import { PasswordInput } from '../../components/PasswordInput.jsx';

export function PasswordField({ id, label, placeholder, value, onChange, autoFocus = false }) {
  const { t } = useTranslation();
  return (
    <div>
      <label htmlFor={id} className="mb-2 block text-sm font-medium text-gray-700">
        {label}
      </label>
      <PasswordInput
        id={id}
        value={value}
        onChange={onChange}
        placeholder={placeholder}
        toggleLabel={t('actions.show')}
        autoFocus={autoFocus}
        required
        className="rounded-xl px-4 py-3"
      />
    </div>
  );
}
