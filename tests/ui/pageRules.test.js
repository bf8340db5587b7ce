import { describe, expect, test } from 'vitest';
import { classifyViewport } from '../../ui/src/hooks/useResponsive.js';
import { iconDrawing } from '../../ui/src/utils/iconDrawing.js';
import { joinClasses } from '../../ui/src/utils/joinClasses.js';
import { generateUUID } from '../../ui/src/utils/uuid.js';
import { dialogButtonTone } from '../../ui/src/components/MessageDialog.jsx';
import { loginProblem, setupProblem, spaceLabel } from '../../ui/src/features/unlock/rules.js';
import { firstScreen, normaliseEntries, withDataType } from '../../ui/src/app/rootRules.js';
import { headerTab } from '../../ui/src/app/DesktopHeader.jsx';

test.each([
  [767, 800, { isMobile: true, isTablet: false, orientation: 'portrait' }],
  [768, 600, { isMobile: false, isTablet: true, orientation: 'landscape' }],
  [1023, 1023, { isMobile: false, isTablet: true, orientation: 'portrait' }],
  [1024, 768, { isMobile: false, isTablet: false, orientation: 'landscape' }],
])('a %ix%i window', (width, height, expected) => {
  expect(classifyViewport(width, height)).toEqual(expected);
});

test.each([
  ['System/add-fill', 'w-4 h-4 text-gray-400', { kind: 'mask', url: '/icons/System/add-fill.svg', className: 'w-4 h-4 text-gray-400' }],
  ['System/add-fill', 'text-blue-500 w-4 text-red-600 h-4', { kind: 'mask', url: '/icons/System/add-fill.svg', className: 'w-4 h-4 text-blue-500' }],
  ['System/add-fill', 'w-4 h-4 text-white', { kind: 'image', url: '/icons/System/add-fill.svg', className: 'w-4 h-4 text-white' }],
  ['Game & Sports/football-fill', undefined, { kind: 'image', url: '/icons/Game & Sports/football-fill.svg', className: 'w-5 h-5' }],
])('icon %s with %j', (path, className, expected) => {
  expect(iconDrawing(path, className)).toEqual(expected);
});

test.each([
  ['error', ['red', 'grey', 'grey']],
  ['warning', ['red', 'grey']],
  ['success', ['blue', 'grey']],
  ['info', ['blue', 'grey']],
])('dialog buttons of type %s', (type, tones) => {
  expect(tones.map((_, i) => dialogButtonTone(type, i))).toEqual(tones);
});

test('joinClasses keeps truthy values only', () => {
  expect(joinClasses('a', false, null, undefined, '', 0, 'b')).toBe('a b');
});

test.each([
  ['x', 'x', null],
  ['a', 'b', 'setup.passwordMismatch'],
  ['', '', 'setup.passwordEmpty'],
  ['', 'a', 'setup.passwordMismatch'],
])('set-up %j / %j', (password, confirmation, problem) => {
  expect(setupProblem(password, confirmation)).toBe(problem);
});

test.each([
  ['', 'login.enterPassword'],
  [' ', null],
])('login %j', (password, problem) => {
  expect(loginProblem(password)).toBe(problem);
});

test.each([
  ['archive_20250101_093000', '20250101_093000'],
  ['archive_20250101_093000_2', '20250101_093000_2'],
  ['my_archive_x', 'my_x'],
  ['default', 'default'],
])('space %s shows as %s', (name, shown) => {
  expect(spaceLabel(name)).toBe(shown);
});

test.each([
  [{ success: true, isInitialized: true }, 'login'],
  [{ success: true, isInitialized: false }, 'setup'],
  [{ success: false, isInitialized: true, message: 'x' }, 'setup'],
  [null, 'setup'],
])('start-up status %j leads to %s', (status, screen) => {
  expect(firstScreen(status)).toBe(screen);
});

test('entries take their kind from dataType, else type, else password', () => {
  const list = [{ id: 1, dataType: 'mfa', type: 'json' }, { id: 2, type: 'json' }, { id: 3 }, { id: 4, dataType: '' }];
  expect(normaliseEntries(list).map((e) => e.type)).toEqual(['mfa', 'json', 'password', 'password']);
  expect(list[2]).toEqual({ id: 3 });
  expect(withDataType({ type: '' })).toEqual({ type: '', dataType: 'password' });
  expect(withDataType({ type: 'string' }).dataType).toBe('string');
});

test.each([
  ['main', 'vault'],
  ['dashboard', 'dashboard'],
  ['settings', 'settings'],
  ['anything', 'settings'],
])('header tab for view %s', (view, tab) => {
  expect(headerTab(view)).toBe(tab);
});

test('identifiers have the version-4 form and differ', () => {
  const ids = Array.from({ length: 50 }, () => generateUUID());
  for (const id of ids) expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  expect(new Set(ids).size).toBe(ids.length);
  expect(generateUUID((n) => new Uint8Array(n).fill(255))).toBe('ffffffff-ffff-4fff-bfff-ffffffffffff');
});
