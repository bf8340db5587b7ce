import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { CheckIcon, FunnelIcon, PlusIcon } from '@heroicons/react/24/outline';
import { GroupIcon } from '../../groups/GroupIcon.jsx';
import { joinClasses } from '../../../utils/joinClasses.js';
import { UNGROUPED, filterLabel, groupCounts, toggleGroup } from './vaultQuery.js';

const UNCHECKED_BORDER = '#d1d5db';

function Row({ checked, onToggle, fill, icon, label, count }) {
  return (
    <li>
      <label className="flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 text-sm text-gray-700 hover:bg-gray-50">
        <span className="relative flex h-4 w-4 shrink-0">
          <input
            type="checkbox"
            checked={checked}
            onChange={onToggle}
            className="h-4 w-4 cursor-pointer appearance-none rounded border"
            style={checked ? { backgroundColor: fill ?? '#2563eb', borderColor: fill ?? '#2563eb' } : { borderColor: UNCHECKED_BORDER }}
          />
          {checked && <CheckIcon className="pointer-events-none absolute inset-0 m-auto h-3 w-3 text-white" aria-hidden="true" />}
        </span>
        {icon}
        <span className="min-w-0 flex-1 truncate">{label}</span>
        <span className="text-xs text-gray-400">({count})</span>
      </label>
    </li>
  );
}

function GroupMark({ group }) {
  const icon = typeof group.icon === 'string' ? group.icon : '';
  if (icon === '') return <span aria-hidden="true" className="h-3.5 w-3.5 shrink-0 rounded-full" style={{ backgroundColor: group.color }} />;
  // On its colour tile, as in the group manager: an icon in the group's own colour (often
  // white) would vanish on the white panel.
  return (
    <span aria-hidden="true" className="flex h-5 w-5 shrink-0 items-center justify-center rounded" style={{ backgroundColor: group.color }}>
      <GroupIcon icon={icon} color={group.iconColor || '#ffffff'} size={12} bare="text" />
    </span>
  );
}

// The group filter: a button with the selection's label and count, a panel of check rows
// (all, ungrouped, each group) that stays open while rows are toggled, and the button that
// opens the group manager.
export function GroupFilterDropdown({ selectedGroupIds, onGroupFilterChange, groups, onManageGroups, passwords }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const root = useRef(null);

  useEffect(() => {
    if (!open) return undefined;
    const closeOutside = (event) => {
      if (root.current && !root.current.contains(event.target)) setOpen(false);
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [open]);

  const counts = groupCounts(passwords, groups, selectedGroupIds);
  const filtered = selectedGroupIds.length > 0;
  const toggle = (id) => onGroupFilterChange(toggleGroup(selectedGroupIds, id));

  return (
    <div ref={root} className="relative flex min-w-0 items-center gap-2">
      <button
        type="button"
        aria-expanded={open}
        aria-haspopup="true"
        onClick={() => setOpen((v) => !v)}
        className={joinClasses(
          'flex min-w-0 items-center gap-2 rounded-lg px-3 py-2 text-sm font-medium',
          filtered ? 'bg-blue-600 text-white hover:bg-blue-700' : 'bg-gray-100 text-gray-700 hover:bg-gray-200',
        )}
      >
        <FunnelIcon className="h-4 w-4 shrink-0" aria-hidden="true" />
        <span className="truncate">{filterLabel(selectedGroupIds, groups, t)}</span>
        <span className="shrink-0">({counts.selected})</span>
      </button>
      <button
        type="button"
        onClick={onManageGroups}
        title={t('groups.manageGroups')}
        className="flex h-9 w-9 shrink-0 items-center justify-center rounded-lg bg-gray-100 text-gray-700 hover:bg-gray-200"
      >
        <PlusIcon className="h-4 w-4" aria-hidden="true" />
      </button>
      {open && (
        <div className="absolute left-0 top-full z-30 mt-1 max-h-80 min-w-[180px] overflow-y-auto rounded-lg border border-gray-100 bg-white p-1 shadow-lg">
          <ul>
            <Row checked={!filtered} onToggle={() => onGroupFilterChange([])} label={t('common.all')} count={counts.all} />
          </ul>
          <hr className="my-1 border-gray-100" />
          <ul>
            <Row
              checked={selectedGroupIds.includes(UNGROUPED)}
              onToggle={() => toggle(UNGROUPED)}
              label={t('common.ungrouped')}
              count={counts.ungrouped}
            />
            {groups.map((group) => (
              <Row
                key={group.id}
                checked={selectedGroupIds.includes(group.id)}
                onToggle={() => toggle(group.id)}
                fill={group.color}
                icon={<GroupMark group={group} />}
                label={group.name}
                count={counts.byGroup.get(group.id) ?? 0}
              />
            ))}
          </ul>
        </div>
      )}
    </div>
  );
}
