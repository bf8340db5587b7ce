import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { EyeIcon, EyeSlashIcon } from '@heroicons/react/24/outline';

// A labelled password input with an eye button that shows or hides its text.
export function PasswordField({ id, label, placeholder, value, onChange, autoFocus = false }) {
  const { t } = useTranslation();
  const [visible, setVisible] = useState(false);
  return (
    <div>
      <label htmlFor={id} className="mb-2 block text-sm font-medium text-gray-700">
        {label}
      </label>
      <div className="relative">
        <input
          id={id}
          type={visible ? 'text' : 'password'}
          required
          autoFocus={autoFocus}
          value={value}
          placeholder={placeholder}
          onChange={(e) => onChange(e.target.value)}
          className="w-full rounded-xl border border-gray-300 bg-white px-4 py-3 pr-12 text-gray-900 focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200"
        />
        <button
          type="button"
          onClick={() => setVisible((v) => !v)}
          aria-label={t('actions.show')}
          aria-controls={id}
          aria-pressed={visible}
          className="absolute inset-y-0 right-0 flex items-center px-4 text-gray-400 hover:text-gray-600"
        >
          {visible ? <EyeSlashIcon className="w-5 h-5" aria-hidden="true" /> : <EyeIcon className="w-5 h-5" aria-hidden="true" />}
        </button>
      </div>
    </div>
  );
}
