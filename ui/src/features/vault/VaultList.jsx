import { memo, startTransition, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { PlusIcon } from '@heroicons/react/24/outline';
import { useResponsive } from '../../hooks/useResponsive.js';
import { FaultBoundary } from '../../components/ErrorBoundary.jsx';
import { afterFrame } from '../../utils/afterFrame.js';
import { joinClasses } from '../../utils/joinClasses.js';
import { useGroups } from '../groups/useGroups.js';
import { GroupManagerModal } from '../groups/GroupManagerModal.jsx';
import { SharedTexts } from '../../i18n/listTexts.jsx';
import { EntryCard } from './card/EntryCard.jsx';
import { GroupFilterDropdown } from './list/GroupFilterDropdown.jsx';
import { PageBar } from './list/PageBar.jsx';
import { SearchBox } from './list/SearchBox.jsx';
import { viewOf } from './list/vaultQuery.js';
import { CARD_SCROLLER, OUT_OF_SIGHT, backInSight, restWhileFar } from './list/restingRuns.js';
import { SKIPPED_OFF_SCREEN, followSkippingBox } from './totp/onScreen.js';

// The cards are laid out in runs: the first of FIRST_RUN cards, about a screen, the others of
// CHUNK (both multiples of the one, two or three columns, so the runs join into one grid).
// The browser skips style, layout and paint of a run off screen, and a run is the unit it
// tracks for that, so a frame costs the same with ten thousand cards as with a hundred.
// Until a run has been drawn once it stands in at an estimated height; from then on it
// keeps its own.
const FIRST_RUN = 12;
const CHUNK = 48;
const CARD_HEIGHT_PX = 340;
const RUN_MARK = { [SKIPPED_OFF_SCREEN]: '' };
const SCROLLER_MARK = { [CARD_SCROLLER]: '' };

// A changed list joins the document in slices: the runs that change at once up to
// FIRST_CARDS new cards (the first run always), then slices that double, each once the one
// before is on screen, drawn in the background where a key press or click may interrupt the
// work. Until its slice comes, a run that must change keeps its old cards out of sight, and
// runs past the new list's end wait hidden to be taken out. So a keystroke never waits for
// thousands of cards to be built or taken out, a run whose cards stay the same is left
// alone, and within moments every matching entry has its card. A slice is committed in one
// go, and a key pressed meanwhile waits for it: slices of 768 cards held WebKit for about a
// quarter of a second to build and a tenth to take out, so the next key after a narrowing
// one could wait that long. Smaller slices make the whole list a little later instead.
const FIRST_CARDS = FIRST_RUN;
const LARGEST_SLICE = 192;

function useCardRuns(matches, byId) {
  // The slices since the list last changed: each may bring twice as many new cards as the
  // one before, up to LARGEST_SLICE, so no single step holds the page for long. A round
  // counts only for the list it was taken for, so a changed list starts at round 0 in the
  // same render.
  const [taken, setTaken] = useState({ matches, round: 0 });
  const round = taken.matches === matches ? taken.round : 0;
  const budget = Math.min(FIRST_CARDS * 2 ** round, LARGEST_SLICE);
  // The runs of the last drawing, their entry lists by run, handed on unchanged where a
  // run's entries stay the same so that such a run is not drawn again.
  const drawn = useRef([]);
  // Each round draws anew, also once the budget has stopped growing.
  const runs = useMemo(() => runsOf(matches, drawn.current, byId, budget), [matches, byId, budget, round]);
  useLayoutEffect(() => {
    const entries = [];
    for (const run of runs.list) entries[run.key] = run.entries;
    drawn.current = entries;
  }, [runs]);
  // The next slice starts once this one is on screen.
  useEffect(() => {
    if (!runs.done) return afterFrame(() => startTransition(() => setTaken({ matches, round: round + 1 })));
    return undefined;
  }, [runs, matches, round]);
  return runs.list;
}

// The first match of run i: the first run holds FIRST_RUN matches, every other one CHUNK.
const runStart = (i) => (i === 0 ? 0 : FIRST_RUN + (i - 1) * CHUNK);
const runCount = (matches) => (matches === 0 ? 0 : 1 + Math.ceil(Math.max(0, matches - FIRST_RUN) / CHUNK));

// The runs to draw: run i holds matches runStart(i) up to runStart(i + 1). Runs are brought up to
// date in order while their new cards fit into `budget` (the first one always); a run not
// yet brought up to date keeps the cards it had (`drawn`), hidden, and so does a run past
// the end of the list until the budget reaches it.
//
// A run past the end gives up its cards first and stays, empty and hidden, until no run
// holds old cards any more; then every empty run goes in one step. Chromium counts a box
// with style containment (as `content-visibility` gives every run) going out of the
// document against every element still in it, some 70 ms with ten thousand cards, while
// cards taken out of a run cost next to nothing; so the old runs go once the document holds
// only the new list.
const NO_ENTRIES = [];

function runsOf(matches, drawn, byId, budget) {
  const list = [];
  const count = Math.max(runCount(matches.length), drawn.length);
  let left = budget;
  let current = true;
  let emptied = false;
  for (let i = 0; i < count; i += 1) {
    const before = drawn[i];
    if (current) {
      const entries = sameOr(before, matches.slice(runStart(i), runStart(i + 1)));
      if (entries.length === 0 && !before) continue;
      const cost = costOf(entries, before);
      if (cost <= left || i === 0) {
        left -= cost;
        if (entries.length > 0) list.push({ key: i, entries, hidden: false });
        else {
          emptied ||= before.length > 0;
          list.push({ key: i, entries: NO_ENTRIES, hidden: true });
        }
        continue;
      }
      current = false;
    }
    if (before) list.push({ key: i, entries: stillHeld(before, byId), hidden: true });
  }
  if (current && !emptied) return { list: list.filter((run) => run.entries.length > 0), done: true };
  return { list, done: false };
}

// The ids of a run's entries, worked out once per entry list.
const runIds = new WeakMap();
function idsOf(entries) {
  let ids = runIds.get(entries);
  if (!ids) {
    ids = new Set(entries.map((entry) => entry.id));
    runIds.set(entries, ids);
  }
  return ids;
}

// The cards to build for a run that held `before`, or for a run past the end the cards to
// take out.
function costOf(entries, before) {
  if (!before) return entries.length;
  if (entries === before) return 0;
  const ids = idsOf(before);
  return entries.filter((entry) => !ids.has(entry.id)).length || (entries.length === 0 ? before.length : 0);
}

// The entries a waiting run goes on holding: those it held, as the root now has them.
function stillHeld(before, byId) {
  return before.every((entry) => byId.get(entry.id) === entry) ? before : before.map((entry) => byId.get(entry.id)).filter(Boolean);
}

// `earlier` when it holds the same entries as `now`, else `now`.
function sameOr(earlier, now) {
  return earlier?.length === now.length && earlier.every((entry, k) => entry === now[k]) ? earlier : now;
}

function runHeight(cards, isMobile, isTablet) {
  const columns = isMobile ? 1 : isTablet ? 2 : 3;
  return Math.ceil(cards / columns) * CARD_HEIGHT_PX;
}

// A run waiting for its slice takes no room and shows nothing: it shrinks to nothing, clips
// its cards and is drawn far above the screen, so the browser never counts it as on screen
// and goes on skipping its cards, which keep their layout for when it is drawn again (far
// cheaper than taking them out of the layout and putting them back). It changes no property
// its cards inherit: WebKit restyles every element below a box whose inherited style changes
// (visibility, inert, content-visibility: hidden, display: none), close to a millisecond a
// card, so hiding the old list after a keystroke would hold the page for seconds. Assistive
// technology skips it, and focus that lands in it by Tab is let go.
const WAITING = { height: 0, overflow: 'hidden', margin: 0, transform: 'translateY(-100000px)' };
const leaveHidden = (event) => event.target.blur?.();
const waitingProps = (waiting) => ({
  'aria-hidden': waiting || undefined,
  [OUT_OF_SIGHT]: waiting ? '' : undefined,
  style: waiting ? WAITING : undefined,
  onFocus: waiting ? leaveHidden : undefined,
});

// Tells the resting runs (restingRuns.js) when the box held by `ref` is back in sight.
function useBackInSight(ref, waiting) {
  useLayoutEffect(() => {
    if (!waiting) backInSight(ref.current);
  }, [ref, waiting]);
}

// A box of the list that holds runs, out of sight while `waiting`.
function RunsBox({ waiting, children }) {
  const box = useRef(null);
  useBackInSight(box, waiting);
  return (
    <div ref={box} className="space-y-4" {...waitingProps(waiting)}>
      {children}
    </div>
  );
}

// The runs are nested in blocks of BLOCK runs: each block's box holds its runs and then the
// box of the next block. The runs that wait always follow the runs drawn, so the waiting
// ones are put out of sight as the runs of one block, one by one, and the box of the next
// block, which holds all the others. A keystroke that narrows ten thousand cards to a
// thousand then changes some sixteen boxes instead of two hundred, and WebKit lays out
// every box that changed at about a millisecond each.
const BLOCK = 16;

// `waitingBox`: the number of the first block whose box waits as a whole, the first at or
// past the first waiting run.
function RunBlock({ runs, from, waitingBox, cardProps }) {
  const upTo = from + BLOCK;
  const split = runs.findIndex((run) => run.key >= upTo);
  const own = split < 0 ? runs : runs.slice(0, split);
  return (
    <>
      {own.map(({ key, entries, hidden }) => (
        <CardRun key={key} entries={entries} waiting={hidden && key < waitingBox * BLOCK} startsResting={key > 0} {...cardProps(entries)} />
      ))}
      {split >= 0 && (
        <RunsBox waiting={upTo / BLOCK === waitingBox}>
          <RunBlock runs={runs.slice(split)} from={upTo} waitingBox={waitingBox} cardProps={cardProps} />
        </RunsBox>
      )}
    </>
  );
}

// The number of the first block whose box waits as a whole (see RunBlock): the first block
// at or past the first run that waits for its slice, or Infinity when none waits.
function waitingBoxOf(runs) {
  const cut = runs.find((run) => run.hidden)?.key ?? Infinity;
  return Math.max(1, Math.ceil(cut / BLOCK));
}

const CardRun = memo(function CardRun({ entries, waiting, startsResting, columns, estimate, t, onEdit, onDelete, hideSensitiveButtons }) {
  // The same cards when only the run's own state changes, so hiding or showing a run does
  // not visit its cards.
  const cards = useMemo(
    () =>
      entries.map((entry) => (
        <FaultBoundary key={entry.id} t={t}>
          <EntryCard password={entry} onEdit={onEdit} onDelete={onDelete} hideSensitiveButtons={hideSensitiveButtons} />
        </FaultBoundary>
      )),
    [entries, t, onEdit, onDelete, hideSensitiveButtons],
  );
  // A run far from the view rests (restingRuns.js). A run after the first is made in a later
  // slice, below the first screen of cards as a rule, so it starts at rest and its cards are
  // not styled twice; the observer's first report wakes it where it is in view after all.
  const box = useRef(null);
  useLayoutEffect(() => {
    followSkippingBox(box.current);
    return restWhileFar(box.current, startsResting);
    // Only at mount: the observer follows the run from then on.
  }, []);
  useBackInSight(box, waiting);
  return (
    <div
      ref={box}
      {...waitingProps(waiting)}
      className={joinClasses('grid gap-4', columns)}
      style={{ contentVisibility: 'auto', containIntrinsicSize: `auto ${estimate}px`, ...(waiting && WAITING) }}
      {...RUN_MARK}
    >
      {cards}
    </div>
  );
});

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
  const { isMobile, isTablet } = useResponsive();
  const { groups, addGroup, updateGroup, deleteGroup } = useGroups();
  const [search, setSearch] = useState('');
  const [selectedGroupIds, setSelectedGroupIds] = useState([]);
  const [managerOpen, setManagerOpen] = useState(false);
  const [page, setPage] = useState(1);

  const view = useMemo(() => viewOf(passwords, { selectedGroupIds, search, settings, page }), [passwords, selectedGroupIds, search, settings, page]);
  const byId = useMemo(() => new Map(passwords.map((entry) => [entry.id, entry])), [passwords]);
  const runs = useCardRuns(view.entries, byId);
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
  } else {
    const empty = view.entries.length === 0;
    const columns = isMobile ? 'grid-cols-1' : 'grid-cols-1 md:grid-cols-2 lg:grid-cols-3';
    const cardProps = (entries) => ({
      columns,
      estimate: runHeight(entries.length, isMobile, isTablet),
      t,
      onEdit: editEntry,
      onDelete: confirmDelete,
      hideSensitiveButtons,
    });
    body = (
      <>
        <RunsBox waiting={empty}>
          <SharedTexts>
            <RunBlock runs={runs} from={0} waitingBox={waitingBoxOf(runs)} cardProps={cardProps} />
          </SharedTexts>
        </RunsBox>
        {empty && <EmptyState searching={search !== ''} onAddPassword={onAddPassword} />}
        {!empty && view.paged && view.pageCount > 1 && <PageBar page={view.page} pageCount={view.pageCount} onPageChange={setPage} />}
      </>
    );
  }

  return (
    <section aria-label={t('header.vault')} className="flex h-full flex-col">
      <div className={joinClasses('relative z-20 border-b border-gray-100 bg-white/70 px-4 py-3', isMobile && 'safe-area-top')}>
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
      <div className="flex-1 overflow-y-auto swipe-container" {...SCROLLER_MARK}>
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
