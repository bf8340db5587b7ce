import { memo } from 'react';
import { useTranslation } from 'react-i18next';
import { ChevronDownIcon, ChevronRightIcon, MagnifyingGlassIcon } from '@heroicons/react/24/outline';
import { entryKey, entryTitle, matchesSearch } from './sendRules.js';

// One entry's check row. Rows are kept as they are while their entry and check stay the
// same: with ten thousand entries listed, a click then redraws one row instead of all.
const ChoiceRow = memo(function ChoiceRow({ id, entry, chosen, onToggle, noUsername }) {
  return (
    <li>
      <label className="flex cursor-pointer items-center gap-3 px-3 py-2 hover:bg-blue-50">
        <input type="checkbox" checked={chosen} onChange={() => onToggle(id)} className="h-4 w-4 accent-blue-600" />
        <span className="min-w-0 flex-1">
          <span className="block truncate text-sm text-gray-900">{entryTitle(entry)}</span>
          <span className="block truncate text-xs text-gray-500">{entry.username || noUsername}</span>
        </span>
      </label>
    </li>
  );
});

// The entry list of the sending side: group labels that fold open, one check box per
// entry, a search that filters what is listed (never what is chosen) and select-all.
export function EntryChooser({ grouped, sendableCount, selection, onToggle, onToggleAll, folded, onToggleGroup, search, onSearch }) {
  const { t } = useTranslation();
  const noUsername = t('cimbar.noUsername');
  const allChosen = sendableCount > 0 && selection.size === sendableCount;
  return (
    <div className="flex min-h-0 flex-col gap-3">
      <div className="flex items-center gap-2">
        <div className="relative flex-1">
          <MagnifyingGlassIcon className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-gray-400" aria-hidden="true" />
          <input
            type="search"
            aria-label={t('cimbar.search')}
            placeholder={t('cimbar.search')}
            value={search}
            onChange={(e) => onSearch(e.target.value)}
            className="w-full rounded-lg border border-gray-300 py-2 pl-9 pr-3 text-sm focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200"
          />
        </div>
        <button
          type="button"
          onClick={onToggleAll}
          className="whitespace-nowrap rounded-lg bg-gray-100 px-3 py-2 text-sm font-medium text-gray-700 hover:bg-gray-200"
        >
          {allChosen ? t('cimbar.deselectAll') : t('cimbar.selectAll')}
        </button>
      </div>
      <div className="min-h-0 flex-1 space-y-2 overflow-y-auto pr-1">
        {grouped.map(({ label, entries }) => {
          const open = !folded.has(label);
          const listed = entries.filter((entry) => matchesSearch(entry, search));
          return (
            <div key={label} className="rounded-lg border border-gray-200">
              <button
                type="button"
                aria-expanded={open}
                onClick={() => onToggleGroup(label)}
                className="flex w-full items-center gap-2 px-3 py-2 text-left text-sm font-semibold text-gray-800 hover:bg-gray-50"
              >
                {open ? <ChevronDownIcon className="h-4 w-4" aria-hidden="true" /> : <ChevronRightIcon className="h-4 w-4" aria-hidden="true" />}
                <span className="flex-1">{label}</span>
                <span className="text-xs font-normal text-gray-500">
                  {entries.filter((entry) => selection.has(entryKey(entry))).length}/{entries.length}
                </span>
              </button>
              {open && (
                <ul className="border-t border-gray-100">
                  {listed.map((entry) => {
                    const key = entryKey(entry);
                    return <ChoiceRow key={key} id={key} entry={entry} chosen={selection.has(key)} onToggle={onToggle} noUsername={noUsername} />;
                  })}
                </ul>
              )}
            </div>
          );
        })}
      </div>
    </div>
  );
}
