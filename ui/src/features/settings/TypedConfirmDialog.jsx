import { useEffect, useId, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { ExclamationTriangleIcon, XMarkIcon } from '@heroicons/react/24/outline';
import { useTypedAnswer } from '../../hooks/useTypedAnswer.js';

// Asks the user to type a text before a destructive step. With `requiredText`, only that
// exact text confirms; anything else is answered with an alert and the dialog stays open.
export function TypedConfirmDialog({
  isOpen,
  onClose,
  onConfirm,
  title,
  message,
  placeholder,
  confirmText,
  requiredText,
}) {
  const { t } = useTranslation();
  // The label above the input: the text to type between straight double quotation marks.
  const label = requiredText ? t('typedConfirm.label', { text: requiredText }) : t('typedConfirm.labelPlain');
  // A wrong text is answered with an alert and keeps the dialog open.
  const accepts = (typed) => {
    if (!requiredText || typed === requiredText) return true;
    alert(label);
    return false;
  };
  const { text, setText, canConfirm, cancel, confirm, onKeyDown } = useTypedAnswer({ onConfirm, onClose, accepts });
  const inputRef = useRef(null);
  const titleId = useId();
  const inputId = useId();

  useEffect(() => {
    if (isOpen) inputRef.current?.focus();
  }, [isOpen]);

  if (!isOpen) return null;

  return (
    <div className="fixed inset-0 z-[80] flex items-center justify-center bg-black/50 p-4">
      <div role="dialog" aria-modal="true" aria-labelledby={titleId} className="w-full max-w-md rounded-2xl bg-white shadow-2xl animate-fade-in">
        <div className="flex items-center justify-between border-b border-red-100 bg-red-50 px-6 py-4">
          <h2 id={titleId} className="flex items-center gap-2 text-lg font-semibold text-red-700">
            <ExclamationTriangleIcon className="h-5 w-5 shrink-0" aria-hidden="true" />
            {title ?? t('typedConfirm.title')}
          </h2>
          <button type="button" onClick={cancel} aria-label={t('common.close')} className="rounded-full p-1 text-red-400 hover:bg-red-100">
            <XMarkIcon className="h-5 w-5" aria-hidden="true" />
          </button>
        </div>
        <div className="px-6 py-5">
          {message && <p className="mb-4 whitespace-pre-line text-sm text-gray-700">{message}</p>}
          <label htmlFor={inputId} className="mb-1 block text-sm font-medium text-gray-700">
            {label}
          </label>
          <input
            id={inputId}
            ref={inputRef}
            type="text"
            value={text}
            onChange={(e) => setText(e.target.value)}
            onKeyDown={onKeyDown}
            placeholder={placeholder ?? t('typedConfirm.placeholder')}
            autoComplete="off"
            className="w-full rounded-lg border border-gray-300 px-3 py-2 text-sm focus:border-red-500 focus:outline-none focus:ring-2 focus:ring-red-200"
          />
        </div>
        <div className="flex justify-end gap-3 border-t border-gray-100 px-6 py-4">
          <button type="button" onClick={cancel} className="rounded-lg bg-gray-100 px-4 py-2 text-sm font-medium text-gray-700 hover:bg-gray-200">
            {t('common.cancel')}
          </button>
          <button
            type="button"
            onClick={confirm}
            disabled={!canConfirm}
            className="rounded-lg bg-red-600 px-4 py-2 text-sm font-medium text-white hover:bg-red-700 disabled:cursor-not-allowed disabled:opacity-50"
          >
            {confirmText ?? t('common.confirm')}
          </button>
        </div>
      </div>
    </div>
  );
}
