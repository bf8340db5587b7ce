import { Cog6ToothIcon, HomeIcon, QrCodeIcon, ShieldCheckIcon } from '@heroicons/react/24/outline';
import {
  Cog6ToothIcon as Cog6ToothSolid,
  HomeIcon as HomeSolid,
  ShieldCheckIcon as ShieldCheckSolid,
} from '@heroicons/react/24/solid';
import { useTranslation } from 'react-i18next';
import { joinClasses } from '../utils/joinClasses.js';

const ITEMS = [
  { id: 'main', labelKey: 'mobileNav.vault', Icon: HomeIcon, ActiveIcon: HomeSolid },
  { id: 'dashboard', labelKey: 'mobileNav.dashboard', Icon: ShieldCheckIcon, ActiveIcon: ShieldCheckSolid },
  { id: 'cimbar', labelKey: 'mobileNav.transfer', Icon: QrCodeIcon, ActiveIcon: QrCodeIcon },
  { id: 'settings', labelKey: 'mobileNav.settings', Icon: Cog6ToothIcon, ActiveIcon: Cog6ToothSolid },
];

export function MobileBottomNav({ currentView, onViewChange, onShowCimbar }) {
  const { t } = useTranslation();
  return (
    <nav className="mobile-only bottom-nav safe-area-bottom">
      {ITEMS.map(({ id, labelKey, Icon, ActiveIcon }) => {
        const active = id !== 'cimbar' && id === currentView;
        const Shown = active ? ActiveIcon : Icon;
        return (
          <button
            key={id}
            type="button"
            aria-current={active ? 'page' : undefined}
            onClick={() => (id === 'cimbar' ? onShowCimbar?.() : onViewChange?.(id))}
            className={joinClasses(
              'flex flex-col items-center justify-center gap-0.5 text-xs',
              active ? 'text-blue-600 dark:text-blue-400' : 'text-gray-500 dark:text-gray-400',
            )}
          >
            <Shown className="h-6 w-6" aria-hidden="true" />
            <span>{t(labelKey)}</span>
          </button>
        );
      })}
    </nav>
  );
}
