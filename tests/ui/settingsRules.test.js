import { describe, expect, test } from 'vitest';
import {
  autoLockToggle,
  cardOrderShown,
  defaultLengthChange,
  pageSizeChange,
  pageSizeShown,
  paginationToggle,
  timeoutLabel,
  timeoutMinutesShown,
  visibleCategories,
  withSectionChanges,
} from '../../ui/src/features/settings/settingsRules.js';

const EN = { oneMinute: '1 Minute', fiveMinutes: '5 Minutes', oneHour: '1 Hour', never: 'Never' };
const ZH = { oneMinute: '1 分钟', fiveMinutes: '5 分钟', oneHour: '1 小时', never: '永不' };

describe('lock timeout', () => {
  test.each([
    [1, EN, '1 Minute'],
    [5, EN, '5 Minutes'],
    [15, EN, '15 Minute'],
    [30, EN, '30 Minute'],
    [60, EN, '1 Hour'],
    [0, EN, 'Never'],
    [15, ZH, '15 分钟'],
    [30, ZH, '30 分钟'],
  ])('%i minutes reads %s', (minutes, texts, label) => {
    expect(timeoutLabel(minutes, texts)).toBe(label);
  });

  test.each([
    [1_800_000, 30],
    [60_000, 1],
    [0, 0],
    [120_000, 2],
    [90_000, 1],
  ])('a stored %i ms shows the choice %i', (timeout, minutes) => {
    expect(timeoutMinutesShown(timeout)).toBe(minutes);
  });

  test.each([
    ['switching on without a timeout picks five minutes', { enabled: false, timeout: 0 }, { enabled: true, timeout: 300_000 }],
    ['switching on keeps a set timeout', { enabled: false, timeout: 60_000 }, { enabled: true }],
    ['switching off keeps the timeout', { enabled: true, timeout: 0 }, { enabled: false }],
  ])('%s', (_name, autoLock, changes) => {
    expect(autoLockToggle(autoLock)).toEqual(changes);
  });
});

describe('pagination and the number inputs', () => {
  test.each([
    ['an absent record starts from 20 per page', {}, { pagination: { enabled: true, pageSize: 20 } }],
    ['the page size is kept', { pagination: { enabled: true, pageSize: 7 } }, { pagination: { enabled: false, pageSize: 7 } }],
  ])('%s', (_name, ui, changes) => {
    expect(paginationToggle(ui)).toEqual(changes);
  });

  test.each([
    ['0', 0],
    ['250', 250],
    ['12', 12],
    ['', null],
    ['abc', null],
  ])('items per page typed %j', (typed, sent) => {
    const changes = pageSizeChange({ pagination: { enabled: true, pageSize: 5 } }, typed);
    expect(changes === null ? null : changes.pagination).toEqual(sent === null ? null : { enabled: true, pageSize: sent });
  });

  test.each([
    ['2', 2],
    ['300', 300],
    ['', null],
  ])('default length typed %j sends %j', (typed, sent) => {
    expect(defaultLengthChange(typed)).toEqual({ defaultLength: sent });
  });

  test.each([
    [{ pagination: { enabled: true, pageSize: 0 } }, 20],
    [{}, 20],
    [{ pagination: { enabled: true, pageSize: 7 } }, 7],
  ])('a stored record %j shows %i per page', (ui, shown) => {
    expect(pageSizeShown(ui)).toBe(shown);
  });

  test.each([
    ['', 'usage'],
    [undefined, 'usage'],
    ['username', 'username'],
  ])('card order %j shows %s', (cardOrder, shown) => {
    expect(cardOrderShown({ cardOrder })).toBe(shown);
  });
});

describe('sections', () => {
  test('a change replaces the whole section and leaves the others', () => {
    const settings = { ui: { theme: 'dark', hideSensitiveButtons: true }, autoLock: { enabled: true, timeout: 5 } };
    const { section, settings: next } = withSectionChanges(settings, 'ui', { hideSensitiveButtons: false });
    expect(section).toEqual({ theme: 'dark', hideSensitiveButtons: false });
    expect(next).toEqual({ ui: section, autoLock: settings.autoLock });
    expect(settings.ui.hideSensitiveButtons).toBe(true);
  });

  test('a section the settings lack starts from its defaults', () => {
    const { section } = withSectionChanges({ ui: {} }, 'autoLock', { timeout: 60_000 });
    expect(section).toEqual({ enabled: true, timeout: 60_000, onMinimize: true, onBlur: false });
  });

  test.each([
    [true, ['general', 'password']],
    [undefined, ['general', 'password']],
    [false, ['general', 'password', 'danger']],
  ])('hideSensitiveButtons %j lists %j', (hide, categories) => {
    expect(visibleCategories({ hideSensitiveButtons: hide })).toEqual(categories);
  });
});
