import { describe, expect, test } from 'vitest';
import {
  filterByGroups,
  filterLabel,
  groupCounts,
  pageBarItems,
  searchEntries,
  sortEntries,
  toggleGroup,
  viewOf,
} from '../../ui/src/features/vault/list/vaultQuery.js';

const ids = (list) => list.map((e) => e.id);
const bar = (count, current) => pageBarItems(count, current).join(' ');

describe('the page bar', () => {
  test.each([
    [10, 1, '1 2 ... 10'],
    [10, 2, '1 2 3 ... 10'],
    [10, 3, '1 2 3 4 ... 10'],
    [10, 4, '1 ... 3 4 5 ... 10'],
    [10, 5, '1 ... 4 5 6 ... 10'],
    [10, 7, '1 ... 6 7 8 ... 10'],
    [10, 8, '1 ... 7 8 9 10'],
    [10, 9, '1 ... 8 9 10'],
    [10, 10, '1 ... 9 10'],
    [8, 1, '1 2 ... 8'],
    [8, 4, '1 ... 3 4 5 ... 8'],
    [7, 1, '1 2 3 4 5 6 7'],
    [7, 4, '1 2 3 4 5 6 7'],
    [1, 1, '1'],
  ])('%i pages on page %i: %s', (count, current, expected) => {
    expect(bar(count, current)).toBe(expected);
  });
});

const GROUPED = [
  { id: 'a', groupId: 'work' },
  { id: 'b', groupId: null },
  { id: 'c' },
  { id: 'd', groupId: '' },
  { id: 'e', groupId: 'gone' },
  { id: 'f', groupId: 'home' },
];

describe('the group filter', () => {
  test.each([
    [[], ['a', 'b', 'c', 'd', 'e', 'f']],
    [['ungrouped'], ['b', 'c', 'd']],
    [['work'], ['a']],
    [['ungrouped', 'work'], ['a', 'b', 'c', 'd']],
    [['gone'], ['e']],
    [['nothing'], []],
  ])('selection %j keeps %j', (selection, expected) => {
    expect(ids(filterByGroups(GROUPED, selection))).toEqual(expected);
  });

  test('counts are over all entries and a deleted group\'s entries are not ungrouped', () => {
    const groups = [{ id: 'work' }, { id: 'home' }, { id: 'empty' }];
    const counts = groupCounts(GROUPED, groups, ['ungrouped', 'home']);
    expect(counts.all).toBe(6);
    expect(counts.ungrouped).toBe(3);
    expect(Object.fromEntries(counts.byGroup)).toEqual({ work: 1, home: 1, empty: 0 });
    expect(counts.selected).toBe(4);
  });

  const groups = [{ id: 'work', name: 'Work' }];
  const t = (key, values) => (values ? `${key}:${values.count}` : key);
  test.each([
    [[], 'groups.allGroups'],
    [['ungrouped'], 'common.ungrouped'],
    [['work'], 'Work'],
    [['gone'], 'groups.selectCount:1'],
    [['work', 'ungrouped'], 'groups.selectCount:2'],
  ])('selection %j is labelled %s', (selection, label) => {
    expect(filterLabel(selection, groups, t)).toBe(label);
  });

  test('toggling removes a selected id and appends others in click order', () => {
    let selection = [];
    for (const id of ['home', 'ungrouped', 'work', 'home']) selection = toggleGroup(selection, id);
    expect(selection).toEqual(['ungrouped', 'work']);
  });
});

describe('the search', () => {
  const entries = [
    { id: 'p', website: 'GitHub', username: 'octo', type: 'password', notes: 'mfa in notes', password: 'mfa' },
    { id: 'm', website: 'Google', type: 'mfa', secret: 'JBSWY3DP' },
    { id: 'n', website: 'Bank', username: 12345, description: 'Main account', type: 'string' },
    { id: 'b', website: 'my site', username: null, type: 'json' },
  ];
  test.each([
    ['', ['p', 'm', 'n', 'b']],
    ['mfa', ['m']],
    ['GITHUB', ['p']],
    ['234', ['n']],
    ['main acc', ['n']],
    [' site', ['b']],
    [' github', []],
    ['jbswy', []],
    ['null', []],
  ])('%j finds %j', (text, expected) => {
    expect(ids(searchEntries(entries, text))).toEqual(expected);
  });
});

describe('the card order', () => {
  const entries = [
    { id: '1', usageCount: 2, createdAt: '2024-01-02T00:00:00+00:00', username: '9' },
    { id: '2', createdAt: '2024-03-01T00:00:00z', username: '10' },
    { id: '3', usageCount: 7, username: 'Émile' },
    { id: '4', usageCount: '3', createdAt: '', username: 'bob' },
    { id: '5', usageCount: 2, createdAt: '2023-12-31T23:00:00-02:00', updatedAt: '2025-01-01T00:00:00Z' },
  ];
  test.each([
    [undefined, ['3', '4', '1', '5', '2']],
    ['usage', ['3', '4', '1', '5', '2']],
    ['createdAt', ['2', '1', '5', '3', '4']],
    ['updatedAt', ['5', '1', '2', '3', '4']],
    ['username', ['5', '2', '1', '4', '3']],
    ['alphabet', ['1', '2', '3', '4', '5']],
  ])('%s gives %j', (order, expected) => {
    expect(ids(sortEntries(entries, order))).toEqual(expected);
  });

  // A value that is not a number compares as equal, so both orders of such a pair stay.
  test.each([
    ['usage', { usageCount: 'many' }, { usageCount: 5 }],
    ['createdAt', { createdAt: 'yesterday-ish' }, { createdAt: '2024-01-01T00:00:00Z' }],
    ['updatedAt', { updatedAt: '2024-02-30T00:00:00Z' }, { updatedAt: '2024-01-01T00:00:00Z' }],
  ])('%s keeps an unreadable value where it was', (order, odd, readable) => {
    const pair = [{ id: 'odd', ...odd }, { id: 'ok', ...readable }];
    expect(ids(sortEntries(pair, order))).toEqual(['odd', 'ok']);
    expect(ids(sortEntries([...pair].reverse(), order))).toEqual(['ok', 'odd']);
  });

  test('sorting leaves the stored list as it was', () => {
    const copy = [...entries];
    sortEntries(entries, 'usage');
    expect(entries).toEqual(copy);
  });
});

describe('pages', () => {
  const sixty = Array.from({ length: 60 }, (_, i) => ({ id: String(i + 1), usageCount: 60 - i }));
  const paged = (pagination) => ({ ui: { cardOrder: 'usage', pagination } });

  test.each([
    ['paging off', { ui: {} }, 1, false, 60, '1', 1],
    ['no settings', null, 3, false, 60, '1', 1],
    ['size 0 means 20', paged({ enabled: true, pageSize: 0 }), 2, true, 20, '21', 3],
    ['missing size means 20', paged({ enabled: true }), 3, true, 20, '41', 3],
    ['size 25, last page holds the rest', paged({ enabled: true, pageSize: 25 }), 3, true, 10, '51', 3],
    ['a page past the end shows the last', paged({ enabled: true, pageSize: 25 }), 9, true, 10, '51', 3],
    ['a page below 1 shows the first', paged({ enabled: true, pageSize: 25 }), 0, true, 25, '1', 3],
  ])('%s', (_, settings, page, isPaged, shown, first, pageCount) => {
    const view = viewOf(sixty, { selectedGroupIds: [], search: '', settings, page });
    expect(view.paged).toBe(isPaged);
    expect(view.entries).toHaveLength(shown);
    expect(view.entries[0].id).toBe(first);
    expect(view.pageCount).toBe(pageCount);
  });

  test('no entries on a paged list is one empty page 1', () => {
    const view = viewOf([], { selectedGroupIds: [], search: '', settings: paged({ enabled: true, pageSize: 5 }), page: 4 });
    expect([view.page, view.pageCount, view.entries.length]).toEqual([1, 0, 0]);
  });
});
