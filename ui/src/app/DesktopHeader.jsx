import { useTranslation } from 'react-i18next';
import { ArrowRightOnRectangleIcon, Cog6ToothIcon, HomeIcon, ShieldCheckIcon } from '@heroicons/react/24/outline';
import { Tabs } from '../components/Tabs.jsx';
import { TabsList } from '../components/TabsList.jsx';
import { TabTrigger } from '../components/TabTrigger.jsx';

export function headerTab(view) {
  if (view === 'main') return 'vault';
  if (view === 'dashboard') return 'dashboard';
  return 'settings';
}

const VIEW_OF_TAB = { vault: 'main', dashboard: 'dashboard', settings: 'settings' };

export function DesktopHeader({ onLogout, currentView = 'main', onViewChange }) {
  const { t } = useTranslation();
  return (
    <header className="desktop-only flex items-center justify-between border-b border-gray-200 bg-white/80 px-6 py-3">
      <div className="flex items-center gap-3">
        <img src="/res/logo.png" alt="Korvane" className="h-10 w-10 rounded-lg" />
        <h1 className="text-xl font-bold text-gray-900 dark:text-gray-100">Korvane</h1>
      </div>
      <nav>
        <Tabs defaultValue={headerTab(currentView)} onChange={(tab) => onViewChange?.(VIEW_OF_TAB[tab])}>
          <TabsList variant="line">
            <TabTrigger tabValue="vault">
              <HomeIcon className="h-5 w-5" aria-hidden="true" />
              {t('header.vault')}
            </TabTrigger>
            <TabTrigger tabValue="dashboard">
              <ShieldCheckIcon className="h-5 w-5" aria-hidden="true" />
              {t('header.dashboard')}
            </TabTrigger>
            <TabTrigger tabValue="settings">
              <Cog6ToothIcon className="h-5 w-5" aria-hidden="true" />
              {t('settings.title')}
            </TabTrigger>
          </TabsList>
        </Tabs>
      </nav>
      <button
        type="button"
        onClick={onLogout}
        aria-label={t('header.logout')}
        className="flex items-center gap-2 rounded-lg px-3 py-2 text-sm font-medium text-gray-600 hover:bg-red-50 hover:text-red-600"
      >
        <ArrowRightOnRectangleIcon className="h-5 w-5" aria-hidden="true" />
        <span className="hidden lg:inline">{t('header.logout')}</span>
      </button>
    </header>
  );
}
