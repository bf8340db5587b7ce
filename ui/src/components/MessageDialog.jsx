import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import { CheckCircleIcon, ExclamationTriangleIcon, XCircleIcon, XMarkIcon } from '@heroicons/react/24/outline';
import { joinClasses } from '../utils/joinClasses.js';

const ICONS = {
  success: [CheckCircleIcon, 'text-green-500'],
  error: [XCircleIcon, 'text-red-500'],
  warning: [ExclamationTriangleIcon, 'text-orange-500'],
};

// The first button is red for warnings and errors, blue otherwise; the others are grey.
export function dialogButtonTone(type, index) {
  if (index > 0) return 'grey';
  return type === 'error' || type === 'warning' ? 'red' : 'blue';
}

const TONES = {
  red: 'bg-red-600 hover:bg-red-700 text-white',
  blue: 'bg-blue-600 hover:bg-blue-700 text-white',
  grey: 'bg-gray-100 hover:bg-gray-200 text-gray-700',
};

// A modal above everything else; it never closes itself on a button, only reports it.
export function MessageDialog({
  isOpen,
  onClose,
  title,
  message,
  detail,
  type = 'warning',
  buttons,
  onButtonClick,
}) {
  const { t } = useTranslation();
  const titleId = useId();
  if (!isOpen) return null;
  const labels = buttons ?? [t('common.ok'), t('common.cancel')];
  const [Icon, iconColour] = ICONS[type] ?? [ExclamationTriangleIcon, 'text-blue-500'];

  return (
    <div className="fixed inset-0 z-[999999] flex items-center justify-center p-4">
      <div className="absolute inset-0 bg-black/40 backdrop-blur-sm" onClick={onClose} aria-hidden="true" />
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className="relative w-full max-w-md rounded-2xl bg-white p-6 shadow-2xl animate-fade-in"
      >
        <button
          type="button"
          onClick={onClose}
          aria-label={t('common.close')}
          className="absolute right-3 top-3 rounded-full p-1 text-gray-400 hover:bg-gray-100 hover:text-gray-600"
        >
          <XMarkIcon className="w-5 h-5" aria-hidden="true" />
        </button>
        <div className="flex flex-col items-center text-center">
          <Icon className={joinClasses('w-12 h-12 mb-3', iconColour)} aria-hidden="true" />
          <h2 id={titleId} className="text-lg font-semibold text-gray-900">
            {title}
          </h2>
          {message && <p className="mt-2 select-text text-sm text-gray-600">{message}</p>}
          {detail && (
            <pre className="mt-3 w-full whitespace-pre-wrap rounded-lg bg-gray-50 p-3 text-left text-xs text-gray-500">
              {detail}
            </pre>
          )}
        </div>
        <div className="mt-6 flex gap-3">
          {labels.map((label, index) => (
            <button
              key={`${index}-${label}`}
              type="button"
              onClick={() => onButtonClick?.(index)}
              className={joinClasses(
                'flex-1 rounded-lg px-4 py-2 text-sm font-medium transition-colors',
                TONES[dialogButtonTone(type, index)],
              )}
            >
              {label}
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}
