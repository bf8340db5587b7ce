import { useId } from 'react';
import { useTranslation } from 'react-i18next';

// Shown with their own names, whatever the interface language.
export const LANGUAGES = [
  { code: 'zh-CN', label: '简体中文' },
  { code: 'en', label: 'English' },
];

export function SettingsPage() {
  const { t, i18n } = useTranslation();
  const selectId = useId();
  return (
    <section className="mx-auto max-w-3xl p-6 pb-24" aria-label={t('settings.title')}>
      <h2 className="mb-4 text-xl font-semibold text-gray-900">{t('settings.sections.general')}</h2>
      <div className="flex items-center justify-between rounded-2xl bg-white p-5 shadow-sm">
        <div>
          <label htmlFor={selectId} className="font-medium text-gray-900">
            {t('settings.language')}
          </label>
          <p className="text-sm text-gray-500">{t('settings.languageDescription')}</p>
        </div>
        <select
          id={selectId}
          value={i18n.language}
          onChange={(e) => i18n.changeLanguage(e.target.value)}
          className="rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm"
        >
          {!LANGUAGES.some((l) => l.code === i18n.language) && <option value={i18n.language}>{i18n.language}</option>}
          {LANGUAGES.map((l) => (
            <option key={l.code} value={l.code}>
              {l.label}
            </option>
          ))}
        </select>
      </div>
    </section>
  );
}
