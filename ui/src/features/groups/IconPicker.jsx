import { useTranslation } from 'react-i18next';
import { GROUP_ICON_CATALOGUE, iconTitle, tileIconValue } from './catalogue.js';
import { GroupIcon } from './GroupIcon.jsx';

// The icon catalogue: one tab per category and the active category's icons in a grid.
// The chosen tile shows the icon in `iconColor` on a tint of `color`.
export function IconPicker({ category, onCategoryChange, icon, color, iconColor, onChange }) {
  const { t } = useTranslation();
  const active = GROUP_ICON_CATALOGUE.find(([key]) => key === category) ?? GROUP_ICON_CATALOGUE[0];
  const [, folder, names] = active;
  return (
    <div>
      <div role="tablist" aria-label={t('groups.icon')} className="mb-2 flex gap-1 overflow-x-auto [scrollbar-width:none] [&::-webkit-scrollbar]:hidden">
        {GROUP_ICON_CATALOGUE.map(([key]) => (
          <button
            key={key}
            type="button"
            role="tab"
            aria-selected={key === active[0]}
            onClick={() => onCategoryChange(key)}
            className={`shrink-0 whitespace-nowrap rounded-lg px-3 py-1 text-xs font-medium ${
              key === active[0] ? 'bg-blue-600 text-white' : 'bg-gray-100 text-gray-600 hover:bg-gray-200'
            }`}
          >
            {t(`groups.categories.${key}`) || key}
          </button>
        ))}
      </div>
      <div role="tabpanel" aria-label={t(`groups.categories.${active[0]}`) || active[0]} className="grid max-h-48 grid-cols-8 gap-1 overflow-y-auto p-1">
        {names.map((name) => {
          const value = tileIconValue(folder, name);
          const chosen = value === icon;
          return (
            <button
              key={name}
              type="button"
              title={iconTitle(name)}
              aria-label={iconTitle(name)}
              aria-pressed={chosen}
              onClick={() => onChange(value)}
              className="flex h-9 w-9 items-center justify-center rounded-lg hover:bg-gray-100"
              style={chosen ? { backgroundColor: `${color}18`, boxShadow: `0 0 0 2px ${color}` } : undefined}
            >
              <GroupIcon icon={value} color={chosen ? iconColor : '#9CA3AF'} size={20} />
            </button>
          );
        })}
      </div>
    </div>
  );
}
