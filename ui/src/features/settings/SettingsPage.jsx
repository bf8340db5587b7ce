import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Cog6ToothIcon, ExclamationTriangleIcon, KeyIcon } from '@heroicons/react/24/outline';
import { useResponsive } from '../../hooks/useResponsive.js';
import { joinClasses } from '../../utils/joinClasses.js';
import { version as builtInVersion } from '../../../package.json';
import { GeneralSettings } from './GeneralSettings.jsx';
import { PasswordSettings } from './PasswordSettings.jsx';
import { DangerZone } from './DangerZone.jsx';
import { sectionOf, visibleCategories } from './settingsRules.js';
import { useSettingsEditor } from './useSettingsEditor.js';

const CATEGORY_LOOKS = {
  general: { Icon: Cog6ToothIcon, key: 'settings.sections.general' },
  password: { Icon: KeyIcon, key: 'settings.sections.password' },
  danger: { Icon: ExclamationTriangleIcon, key: 'settings.sections.danger' },
};

const BUILT_IN_INFO = { name: 'Korvane', version: builtInVersion };

// The settings screen: the categories column, and the chosen category's content.
export function SettingsPage({ settings: given, onSettingsUpdate, onLogout }) {
  const { t } = useTranslation();
  const { isMobile } = useResponsive();
  const { settings, updateSettingField, replaceSettings } = useSettingsEditor({ settings: given, onSettingsUpdate });
  const [category, setCategory] = useState('general');
  const [appInfo, setAppInfo] = useState(BUILT_IN_INFO);
  const categories = visibleCategories(sectionOf(settings, 'ui'));

  useEffect(() => {
    let live = true;
    (async () => {
      try {
        const info = await window.api.getAppInfo();
        if (live && info && typeof info === 'object' && Object.keys(info).length > 0) setAppInfo(info);
      } catch (e) {
        console.error('Failed to fetch app info:', e);
      }
    })();
    return () => {
      live = false;
    };
  }, []);

  // The danger zone is never shown while sensitive buttons are hidden.
  useEffect(() => {
    if (!categories.includes(category)) setCategory('general');
  }, [categories, category]);
  const shown = categories.includes(category) ? category : 'general';

  const headings = {
    general: t('settings.sections.general'),
    password: t('settings.sections.password'),
    danger: t('settings.danger.title'),
  };

  return (
    <section
      aria-label={t('settings.title')}
      className={joinClasses('mx-auto flex max-w-6xl', isMobile ? 'min-h-full flex-col gap-3 p-3' : 'h-full flex-row gap-6 p-6')}
    >
      <nav
        aria-label={t('settings.categoryTitle')}
        className={joinClasses('flex shrink-0 flex-col rounded-2xl bg-white p-4 shadow-sm', isMobile ? 'max-h-[30vh] overflow-y-auto' : 'w-1/4')}
      >
        <h2 className="mb-3 text-sm font-semibold uppercase tracking-wide text-gray-500">{t('settings.categoryTitle')}</h2>
        <ul className="space-y-1">
          {categories.map((name) => {
            const { Icon, key } = CATEGORY_LOOKS[name];
            const active = name === shown;
            return (
              <li key={name}>
                <button
                  type="button"
                  aria-current={active ? 'page' : undefined}
                  onClick={() => setCategory(name)}
                  className={joinClasses(
                    'flex w-full items-center gap-2 rounded-lg px-3 py-2 text-left text-sm font-medium transition-colors',
                    name === 'danger' ? 'text-red-600' : 'text-gray-700',
                    active ? (name === 'danger' ? 'bg-red-50' : 'bg-blue-50 text-blue-700') : 'hover:bg-gray-50',
                  )}
                >
                  <Icon className="h-5 w-5" aria-hidden="true" />
                  {t(key)}
                </button>
              </li>
            );
          })}
        </ul>
        <p className="mt-auto pt-4 text-xs text-gray-400">
          {appInfo.name} v{appInfo.version}
        </p>
      </nav>

      <div className={joinClasses('min-w-0', isMobile ? 'flex-1' : 'w-3/4 overflow-y-auto pb-6')}>
        <h2 className={joinClasses('mb-4 text-xl font-semibold', shown === 'danger' ? 'text-red-700' : 'text-gray-900')}>{headings[shown]}</h2>
        {shown === 'general' && <GeneralSettings settings={settings} update={updateSettingField} />}
        {shown === 'password' && <PasswordSettings />}
        {shown === 'danger' && <DangerZone onLogout={onLogout} onSettingsReset={replaceSettings} />}
      </div>
    </section>
  );
}
