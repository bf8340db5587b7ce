// How the vault list narrows, orders and pages the entries the root holds. Everything runs in
// the page on every render; nothing is asked of the host.
import { entryTimeMs } from '../card/entryDate.js';

// The pseudo group id of entries without a group.
export const UNGROUPED = 'ungrouped';
export const DEFAULT_PAGE_SIZE = 20;

// An entry without a group id (absent, null or empty). An id naming a deleted group is
// still a group id.
export function isUngrouped(entry) {
  return !entry.groupId;
}

function inSelection(entry, selectedGroupIds) {
  return selectedGroupIds.some((id) => (id === UNGROUPED ? isUngrouped(entry) : entry.groupId === id));
}

// Entries in at least one selected group; an empty selection means all groups.
export function filterByGroups(entries, selectedGroupIds) {
  if (selectedGroupIds.length === 0) return entries;
  return entries.filter((entry) => inSelection(entry, selectedGroupIds));
}

function searchableText(value) {
  return value === undefined || value === null ? '' : String(value);
}

const SEARCHED_FIELDS = ['website', 'username', 'description', 'type'];

// Each entry's searched fields in lower case, worked out once per entry object: the root
// hands on new objects when entries change, so a keystroke does not lower thousands again.
const lowered = new WeakMap();
function searchedTexts(entry) {
  let texts = lowered.get(entry);
  if (!texts) {
    texts = SEARCHED_FIELDS.map((field) => searchableText(entry[field]).toLowerCase());
    lowered.set(entry, texts);
  }
  return texts;
}

// Entries whose website, username, description or kind contains the search text, compared
// in lower case. The text is not trimmed: a leading blank must match a blank.
export function searchEntries(entries, text) {
  const query = text.toLowerCase();
  if (query === '') return entries;
  return entries.filter((entry) => searchedTexts(entry).some((field) => field.includes(query)));
}

const missingAsZero = (value) => (value === undefined || value === null || value === '' ? 0 : value);
const collator = new Intl.Collator();

// Newest or largest first: a comparison that meets a value that is not a number counts as
// equal, so such entries keep their stored order.
const descending = (a, b) => {
  const difference = b - a;
  return Number.isNaN(difference) ? 0 : difference;
};

// Each order: the value compared of an entry, and how two values compare.
const ORDERS = {
  usage: { read: (entry) => Number(missingAsZero(entry.usageCount)), compare: descending },
  createdAt: { read: (entry) => entryTimeMs(missingAsZero(entry.createdAt)), compare: descending },
  updatedAt: { read: (entry) => entryTimeMs(missingAsZero(entry.updatedAt)), compare: descending },
  username: { read: (entry) => searchableText(entry.username), compare: collator.compare },
};

// A sorted copy by the card-order setting ("usage" when unset). Unknown orders keep the
// stored order; the sort is stable. Each entry's value is worked out once, not at every
// comparison: reading a date is the dear part of a date order.
export function sortEntries(entries, cardOrder) {
  const order = ORDERS[cardOrder || 'usage'];
  if (!order) return [...entries];
  const keyed = entries.map((entry) => ({ entry, value: order.read(entry) }));
  keyed.sort((a, b) => order.compare(a.value, b.value));
  return keyed.map(({ entry }) => entry);
}

// Whether the list is paged, and the page size (20 when missing or not a positive number).
export function paginationOf(settings) {
  const pagination = settings?.ui?.pagination;
  const size = Math.floor(Number(pagination?.pageSize));
  return { enabled: pagination?.enabled === true, pageSize: size > 0 ? size : DEFAULT_PAGE_SIZE };
}

// The whole pipeline: group filter, search, sort, then the slice of `page` when paging is
// on. `page` is clamped into the pages there are.
export function viewOf(passwords, { selectedGroupIds, search, settings, page }) {
  const sorted = sortEntries(searchEntries(filterByGroups(passwords, selectedGroupIds), search), settings?.ui?.cardOrder);
  const { enabled, pageSize } = paginationOf(settings);
  if (!enabled) return { entries: sorted, paged: false, page: 1, pageCount: 1 };
  const pageCount = Math.ceil(sorted.length / pageSize);
  const current = Math.min(Math.max(page, 1), Math.max(pageCount, 1));
  return { entries: sorted.slice((current - 1) * pageSize, current * pageSize), paged: true, page: current, pageCount };
}

export const GAP = '...';

// The page bar between its arrows: every page up to 7 pages; beyond that the first and last
// pages and the current page's neighbours, with a gap in place of page 2 or the last but one.
export function pageBarItems(pageCount, current) {
  const items = [];
  for (let r = 1; r <= pageCount; r += 1) {
    if (pageCount <= 7 || r === 1 || r === pageCount || Math.abs(r - current) <= 1) items.push(r);
    else if (r === 2 || r === pageCount - 1) items.push(GAP);
  }
  return items;
}

// The filter's counts, over all entries before the search.
export function groupCounts(passwords, groups, selectedGroupIds) {
  const byGroup = new Map(groups.map((g) => [g.id, 0]));
  let ungrouped = 0;
  for (const entry of passwords) {
    if (isUngrouped(entry)) ungrouped += 1;
    else if (byGroup.has(entry.groupId)) byGroup.set(entry.groupId, byGroup.get(entry.groupId) + 1);
  }
  return { all: passwords.length, ungrouped, byGroup, selected: filterByGroups(passwords, selectedGroupIds).length };
}

// The filter button's label for a selection.
export function filterLabel(selectedGroupIds, groups, t) {
  if (selectedGroupIds.length === 0) return t('groups.allGroups');
  if (selectedGroupIds.length > 1) return t('groups.selectCount', { count: selectedGroupIds.length });
  const [id] = selectedGroupIds;
  if (id === UNGROUPED) return t('common.ungrouped');
  const group = groups.find((g) => g.id === id);
  return group ? group.name : t('groups.selectCount', { count: 1 });
}

// Toggling a group: a selected id leaves, any other is appended (click order is kept).
export function toggleGroup(selectedGroupIds, id) {
  return selectedGroupIds.includes(id) ? selectedGroupIds.filter((x) => x !== id) : [...selectedGroupIds, id];
}
