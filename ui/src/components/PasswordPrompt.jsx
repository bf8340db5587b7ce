import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { LockClosedIcon, XMarkIcon } from '@heroicons/react/24/outline';
import { PasswordInput } from './PasswordInput.jsx';
import { useTypedAnswer } from '../hooks/useTypedAnswer.js';

// Asks for one password. Only a text that is not blank after trimming can be confirmed,
// and it is handed over exactly as typed. With `twice` (a new password, such as a backup's)
// it is typed a second time and confirmed only when both agree.
export function PasswordPrompt({ isOpen, onClose, onConfirm, title, message, placeholder, twice = false }) {
  const { t } = useTranslation();
  const [again, setAgain] = useState('');
  const close = () => {
    setAgain('');
    onClose?.();
  };
  const { text, setText, canConfirm, cancel, confirm, onKeyDown } = useTypedAnswer({
    onConfirm,
    onClose: close,
    accepts: (typed) => !twice || typed === again,
  });
  const fieldId = useId();
  const againId = useId();
  const titleId = useId();
  if (!isOpen) return null;
  const mismatch = twice && again !== '' && again !== text;

  return (
    <div className="fixed inset-0 z-[70] flex items-center justify-center bg-black/50 p-4">
      <div role="dialog" aria-modal="true" aria-labelledby={titleId} className="w-full max-w-md rounded-2xl bg-white p-6 shadow-2xl animate-fade-in">
        <div className="mb-4 flex items-center justify-between">
          <h2 id={titleId} className="flex items-center gap-2 text-lg font-semibold text-gray-900">
            <LockClosedIcon className="h-5 w-5 shrink-0 text-blue-600" aria-hidden="true" />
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
        {twice && (
          <>
            <label htmlFor={againId} className="mb-1 mt-4 block text-sm font-medium text-gray-700">
              {t('passwordPrompt.again')}
            </label>
            <PasswordInput
              id={againId}
              value={again}
              onChange={setAgain}
              placeholder={t('passwordPrompt.againPlaceholder')}
              toggleLabel={t('passwordPrompt.showPassword')}
              onKeyDown={onKeyDown}
              className="rounded-lg px-3 py-2"
            />
            {mismatch && (
              <p role="alert" className="mt-2 text-sm text-red-600">
                {t('passwordPrompt.mismatch')}
              </p>
            )}
          </>
        )}
        <div className="mt-6 flex justify-end gap-3">
          <button type="button" onClick={cancel} className="rounded-lg bg-gray-100 px-4 py-2 text-sm font-medium text-gray-700 hover:bg-gray-200">
            {t('common.cancel')}
          </button>
          <button
            type="button"
            onClick={confirm}
            disabled={!canConfirm || (twice && again !== text)}
            className="rounded-lg bg-blue-600 px-4 py-2 text-sm font-medium text-white hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-50"
          >
            {t('common.confirm')}
          </button>
        </div>
      </div>
    </div>
  );
}
