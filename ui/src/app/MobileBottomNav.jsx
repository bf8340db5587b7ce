import { Cog6ToothIcon, HomeIcon, QrCodeIcon, ShieldCheckIcon } from '@heroicons/react/24/outline';
import {
  Cog6ToothIcon as Cog6ToothSolid,
  HomeIcon as HomeSolid,
  ShieldCheckIcon as ShieldCheckSolid,
} from '@heroicons/react/24/solid';
import { joinClasses } from '../utils/joinClasses.js';

// The labels are fixed and not translated.
const ITEMS = [
  { id: 'main', label: '保险库', Icon: HomeIcon, ActiveIcon: HomeSolid },
  { id: 'dashboard', label: '操作面板', Icon: ShieldCheckIcon, ActiveIcon: ShieldCheckSolid },
  { id: 'cimbar', label: '数据传输', Icon: QrCodeIcon, ActiveIcon: QrCodeIcon },
  { id: 'settings', label: '设置', Icon: Cog6ToothIcon, ActiveIcon: Cog6ToothSolid },
];

export function MobileBottomNav({ currentView, onViewChange, onShowCimbar }) {
  return (
    <nav className="mobile-only bottom-nav safe-area-bottom">
      {ITEMS.map(({ id, label, Icon, ActiveIcon }) => {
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
            <span>{label}</span>
          </button>
        );
      })}
    </nav>
  );
}
