import { useTranslation } from 'react-i18next';
import { SparklesIcon } from '@heroicons/react/24/outline';
import { PasswordInput } from '../../../components/PasswordInput.jsx';
import { Label } from './Label.jsx';

// The masked password with its show/hide button and Generate; `meter` goes below.
export function PasswordRow({ value, onChange, onGenerate, meter }) {
  const { t } = useTranslation();
  return (
    <div>
      <Label htmlFor="entry-password">{t('fields.password')}</Label>
      <div className="flex gap-2">
        <div className="min-w-0 flex-1">
          <PasswordInput
            id="entry-password"
            value={value}
            onChange={onChange}
            placeholder={t('placeholders.password')}
            toggleLabel={t('actions.show')}
            required
            className="rounded-xl px-4 py-2.5 font-mono"
          />
        </div>
        <button
          type="button"
          onClick={onGenerate}
          className="flex shrink-0 items-center gap-1 rounded-xl border border-gray-300 px-3 text-sm text-gray-700 hover:bg-gray-50"
        >
          <SparklesIcon className="h-4 w-4" aria-hidden="true" />
          {t('actions.generate')}
        </button>
      </div>
      {meter}
    </div>
  );
}
