import { startTransition, useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { PlusIcon } from '@heroicons/react/24/outline';
import { useResponsive } from '../../hooks/useResponsive.js';
import { FaultBoundary } from '../../components/ErrorBoundary.jsx';
import { joinClasses } from '../../utils/joinClasses.js';
import { useGroups } from '../groups/useGroups.js';
import { GroupManagerModal } from '../groups/GroupManagerModal.jsx';
import { CardTextsProvider } from './card/CardTextsProvider.jsx';
import { EntryCard } from './card/EntryCard.jsx';
import { GroupFilterDropdown } from './list/GroupFilterDropdown.jsx';
import { PageBar } from './list/PageBar.jsx';
import { SearchBox } from './list/SearchBox.jsx';
import { viewOf } from './list/vaultQuery.js';

// Every card stays in the document, but the browser skips style, layout and paint of the
// cards off screen. Until a card has been drawn once it stands in at a usual card's
// height; from then on it keeps its own.
const CARD_CLASSES = '[content-visibility:auto] [contain-intrinsic-size:auto_320px]';

// A long list joins the document in slices: the first cards at once, then slices that
// double the count, drawn in the background where a key press or click may interrupt the
// work. So the vault shows at once and a keystroke never waits for thousands of cards; within
// moments every card is in the document. A new search, group choice or page starts again
// from the first slice; a reload of the same list keeps the cards already there.
const FIRST_CARDS = 48;

function useGrowingCount(total, query) {
  const [shown, setShown] = useState(FIRST_CARDS);
  const [shownFor, setShownFor] = useState(query);
  if (shownFor !== query) {
    setShownFor(query);
    setShown(FIRST_CARDS);
  }
  useEffect(() => {
    if (shown < total) startTransition(() => setShown((n) => n * 2));
  }, [shown, total]);
  return Math.min(shown, total);
}

function EmptyState({ searching, onAddPassword }) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col items-center justify-center py-20 text-center">
      <div className="mb-4 flex h-16 w-16 items-center justify-center rounded-full bg-gray-100 text-gray-400">
        <PlusIcon className="h-8 w-8" aria-hidden="true" />
      </div>
      <h2 className="text-lg font-semibold text-gray-800">{t(searching ? 'vault.noResults' : 'vault.noPasswords')}</h2>
      <p className="mt-1 max-w-sm text-sm text-gray-500">{t(searching ? 'vault.noResultsDesc' : 'vault.noPasswordsDesc')}</p>
      {!searching && (
        <button type="button" onClick={onAddPassword} className="mt-6 rounded-lg bg-blue-600 px-4 py-2 text-sm font-medium text-white hover:bg-blue-700">
          {t('vault.addFirstPassword')}
        </button>
      )}
    </div>
  );
}

// The vault's main view: the entries the root holds, narrowed by groups and a search text,
// ordered by the card-order setting, paged when paging is on, one card each. The root owns
// the list and reloads it after every change; this screen never loads entries itself.
export function VaultList({
  passwords = [],
  isLoading = false,
  onAddPassword,
  onEditPassword,
  onDeletePassword,
  onRefresh,
  hideSensitiveButtons = false,
  settings = null,
}) {
  const { t } = useTranslation();
  const { isMobile } = useResponsive();
  const { groups, addGroup, updateGroup, deleteGroup } = useGroups();
  const [search, setSearch] = useState('');
  const [selectedGroupIds, setSelectedGroupIds] = useState([]);
  const [managerOpen, setManagerOpen] = useState(false);
  const [page, setPage] = useState(1);

  const view = viewOf(passwords, { selectedGroupIds, search, settings, page });
  const cardCount = useGrowingCount(view.entries.length, JSON.stringify([search, selectedGroupIds, view.page]));
  // A shrunken list (a deletion, a smaller page size, a reload) moves to its last page.
  useEffect(() => {
    if (view.page !== page) setPage(view.page);
  }, [view.page, page]);

  const changeSearch = (text) => {
    setSearch(text);
    setPage(1);
  };
  const changeSelection = (ids) => {
    setSelectedGroupIds(ids);
    setPage(1);
  };

  // The cards get handlers that never change, so a redraw of the list (a keystroke in the
  // search box) does not redraw thousands of cards; the handlers call the latest props.
  const latest = useRef(null);
  latest.current = { t, onEditPassword, onDeletePassword };
  const editEntry = useCallback((entry) => latest.current.onEditPassword?.(entry), []);
  const confirmDelete = useCallback(async (entry) => {
    const question = latest.current.t('vault.deleteConfirm', { website: entry.website });
    if ((await window.confirm(question)) === true) latest.current.onDeletePassword?.(entry.id);
  }, []);

  // Deleting a group frees its entries: they move to no group on the host. Errors reach the
  // group manager, which reports them.
  const deleteGroupAndFreeEntries = async (groupId) => {
    await deleteGroup(groupId);
    if (selectedGroupIds.includes(groupId)) changeSelection(selectedGroupIds.filter((id) => id !== groupId));
    const members = passwords.filter((entry) => entry.groupId === groupId).map((entry) => entry.id);
    if (members.length > 0) {
      await window.api.movePasswordsToGroup(members, null);
      onRefresh?.();
    }
  };

  const addButton = (
    <button
      type="button"
      onClick={onAddPassword}
      disabled={isLoading}
      className="flex shrink-0 items-center gap-1 rounded-lg bg-blue-600 px-3 py-2 text-sm font-medium text-white hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-60"
    >
      <PlusIcon className="h-4 w-4" aria-hidden="true" />
      {isLoading ? t('common.loading') : t('common.add')}
    </button>
  );
  const filter = (
    <GroupFilterDropdown
      selectedGroupIds={selectedGroupIds}
      onGroupFilterChange={changeSelection}
      groups={groups}
      onManageGroups={() => setManagerOpen(true)}
      passwords={passwords}
    />
  );

  let body;
  if (isLoading) {
    body = (
      <div role="status" className="flex items-center justify-center gap-3 py-20 text-gray-500">
        <span className="h-6 w-6 animate-spin rounded-full border-2 border-blue-500 border-t-transparent" aria-hidden="true" />
        {t('common.loading')}
      </div>
    );
  } else if (view.entries.length > 0) {
    body = (
      <>
        <div className={joinClasses('grid gap-4', isMobile ? 'grid-cols-1' : 'grid-cols-1 md:grid-cols-2 lg:grid-cols-3')}>
          <CardTextsProvider>
            {view.entries.slice(0, cardCount).map((entry) => (
              <FaultBoundary key={entry.id} t={t}>
                <EntryCard className={CARD_CLASSES} password={entry} onEdit={editEntry} onDelete={confirmDelete} hideSensitiveButtons={hideSensitiveButtons} />
              </FaultBoundary>
            ))}
          </CardTextsProvider>
        </div>
        {view.paged && view.pageCount > 1 && <PageBar page={view.page} pageCount={view.pageCount} onPageChange={setPage} />}
      </>
    );
  } else {
    body = <EmptyState searching={search !== ''} onAddPassword={onAddPassword} />;
  }

  return (
    <section aria-label={t('header.vault')} className="flex h-full flex-col">
      <div className={joinClasses('relative z-20 border-b border-gray-100 bg-white/70 px-4 py-3 backdrop-blur', isMobile && 'safe-area-top')}>
        {isMobile ? (
          <div className="space-y-2">
            {filter}
            <div className="flex items-center gap-2">
              <div className="min-w-0 flex-1">
                <SearchBox value={search} onChange={changeSearch} />
              </div>
              {addButton}
            </div>
          </div>
        ) : (
          <div className="mx-auto flex max-w-[80rem] items-center gap-3">
            <div className="min-w-0 flex-1">{filter}</div>
            <div className="w-96">
              <SearchBox value={search} onChange={changeSearch} />
            </div>
            {addButton}
          </div>
        )}
      </div>
      <div className="flex-1 overflow-y-auto swipe-container">
        <div className="mx-auto max-w-[80rem] px-4 pb-24 pt-4">{body}</div>
      </div>
      <GroupManagerModal
        isOpen={managerOpen}
        onClose={() => setManagerOpen(false)}
        groups={groups}
        onAdd={addGroup}
        onUpdate={updateGroup}
        onDelete={deleteGroupAndFreeEntries}
      />
    </section>
  );
}
