import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import { XMarkIcon } from '@heroicons/react/24/outline';
import { PasswordInput } from './PasswordInput.jsx';
import { useTypedAnswer } from '../hooks/useTypedAnswer.js';

// Asks for one password. Only a text that is not blank after trimming can be confirmed,
// and it is handed over exactly as typed.
export function PasswordPrompt({ isOpen, onClose, onConfirm, title, message, placeholder }) {
  const { t } = useTranslation();
  const { text, setText, canConfirm, cancel, confirm, onKeyDown } = useTypedAnswer({ onConfirm, onClose });
  const fieldId = useId();
  const titleId = useId();
  if (!isOpen) return null;

  return (
    <div className="fixed inset-0 z-[70] flex items-center justify-center bg-black/50 p-4">
      <div role="dialog" aria-modal="true" aria-labelledby={titleId} className="w-full max-w-md rounded-2xl bg-white p-6 shadow-2xl animate-fade-in">
        <div className="mb-4 flex items-center justify-between">
          <h2 id={titleId} className="text-lg font-semibold text-gray-900">
            {title || t('passwordPrompt.title')}
          </h2>
          <button type="button" onClick={cancel} aria-label={t('common.close')} className="rounded-full p-1 text-gray-400 hover:bg-gray-100">
            <XMarkIcon className="w-5 h-5" aria-hidden="true" />
          </button>
        </div>
        {message && <p className="mb-4 text-sm text-gray-600">{message}</p>}
        <label htmlFor={fieldId} className="mb-1 block text-sm font-medium text-gray-700">
          {t('passwordPrompt.label')}
        </label>
        <PasswordInput
          id={fieldId}
          value={text}
          onChange={setText}
          placeholder={placeholder ?? t('modals.password.placeholder')}
          toggleLabel={t('passwordPrompt.showPassword')}
          autoFocus
          onKeyDown={onKeyDown}
          className="rounded-lg px-3 py-2"
        />
        <div className="mt-6 flex justify-end gap-3">
          <button type="button" onClick={cancel} className="rounded-lg bg-gray-100 px-4 py-2 text-sm font-medium text-gray-700 hover:bg-gray-200">
            {t('common.cancel')}
          </button>
          <button
            type="button"
            onClick={confirm}
            disabled={!canConfirm}
            className="rounded-lg bg-blue-600 px-4 py-2 text-sm font-medium text-white hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-50"
          >
            {t('common.confirm')}
          </button>
        </div>
      </div>
    </div>
  );
}
