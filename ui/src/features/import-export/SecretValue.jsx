import { useTranslation } from 'react-i18next';
import { PathIcon } from '../../components/PathIcon.jsx';
import { HIDDEN_SECRET, secretOf } from './previewRules.js';

// An entry's secret with its label, hidden until its eye button is pressed. The button
// only flips the reveal flag: a click on it never reaches the card around it.
export function SecretValue({ entry, revealed, onToggle }) {
  const { t } = useTranslation();
  const { labelKey, value } = secretOf(entry);
  const toggle = (e) => {
    e.stopPropagation();
    onToggle();
  };
  return (
    <div className="flex min-w-0 items-center gap-1 text-xs text-gray-600">
      <span className="shrink-0 font-medium">{t(labelKey)}:</span>
      <span className="min-w-0 truncate font-mono text-gray-800">{revealed ? value : HIDDEN_SECRET}</span>
      <button
        type="button"
        onClick={toggle}
        title={t('actions.show')}
        aria-label={t('actions.show')}
        aria-pressed={revealed}
        className="shrink-0 rounded p-0.5 text-gray-400 hover:bg-gray-100 hover:text-gray-600"
      >
        <PathIcon path={revealed ? 'System/eye-off-line' : 'System/eye-line'} className="w-4 h-4 text-gray-500" />
      </button>
    </div>
  );
}
