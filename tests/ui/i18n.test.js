import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { LANGUAGE_KEY, adoptSystemLanguage, createI18n, followLanguage, resources } from '../../ui/src/i18n/index.js';

function withNavigator(languages) {
  vi.spyOn(navigator, 'languages', 'get').mockReturnValue(languages);
  vi.spyOn(navigator, 'language', 'get').mockReturnValue(languages[0]);
}

beforeEach(() => localStorage.clear());
afterEach(() => localStorage.clear());

describe('language at start', () => {
  test.each([
    ['en-US only', null, ['en-US'], 'en-US', 'Unlock Vault'],
    ['zh-TW before zh-CN', null, ['zh-TW', 'zh-CN'], 'zh-TW', 'Unlock Vault'],
    ['lower-case zh-cn', null, ['zh-cn'], 'zh-CN', '解锁保险库'],
    ['a stored choice over the navigator', 'zh-CN', ['en-US'], 'zh-CN', '解锁保险库'],
    ['a stored en over a Chinese navigator', 'en', ['zh-CN'], 'en', 'Unlock Vault'],
  ])('%s', (_name, stored, languages, language, text) => {
    if (stored) localStorage.setItem(LANGUAGE_KEY, stored);
    withNavigator(languages);
    const i18n = createI18n();
    expect(i18n.language).toBe(language);
    expect(i18n.t('login.unlockVault')).toBe(text);
    expect(localStorage.getItem(LANGUAGE_KEY)).toBe(language);
  });
});

describe('lookup', () => {
  test.each([
    ['en', 'vault.deleteConfirm', { website: 'example.com' }, undefined, 'Are you sure you want to delete example.com? This action cannot be undone.'],
    ['en', 'groups.selectCount', { count: 3 }, undefined, '3 selected'],
    ['en', 'cimbar.cameraError', { error: '<b>x</b>' }, undefined, 'Access failed: <b>x</b>'],
    ['en', 'cimbar.decodeFailed', undefined, '解码失败', 'Decoding failed'],
    ['zh-CN', 'cimbar.decodeFailed', undefined, '解码失败', '解码失败'],
    ['zh-CN', 'modals.importPreview.countEntries', { count: 2 }, undefined, '共 2 条记录'],
    ['en', 'settings.danger.resetAllData.name', undefined, undefined, 'Reset All Data'],
    ['en-GB', 'header.logout', undefined, undefined, 'Logout'],
    ['zh', 'header.logout', undefined, undefined, 'Logout'],
    ['zh-CN', 'header.logout', undefined, undefined, '退出'],
    ['en', 'cimbar.passwordIfSet', undefined, 'Password (if set)', 'Password (if set)'],
    ['en', 'no.such.key', undefined, undefined, 'no.such.key'],
  ])('%s %s', async (language, key, values, fallback, expected) => {
    withNavigator(['en-US']);
    const i18n = createI18n();
    await i18n.changeLanguage(language);
    expect(fallback === undefined ? i18n.t(key, values) : i18n.t(key, fallback, values)).toBe(expected);
  });
});

describe('the system language', () => {
  test.each([
    ['adopted when nothing is stored', null, 'zh-CN', 'zh-CN'],
    ['ignored when a choice is stored', 'en', 'zh-CN', 'en-US'],
    ['ignored when empty', null, '', 'en-US'],
  ])('is %s', async (_name, stored, locale, expected) => {
    withNavigator(['en-US']);
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const i18n = createI18n();
    localStorage.clear();
    if (stored) localStorage.setItem(LANGUAGE_KEY, stored);
    await adoptSystemLanguage(i18n, { getSystemLocale: async () => locale }, localStorage);
    expect(i18n.language).toBe(expected);
  });

  test('a failing locale read only logs', async () => {
    withNavigator(['en-US']);
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const i18n = createI18n();
    await adoptSystemLanguage(i18n, { getSystemLocale: async () => Promise.reject('boom') }, localStorage);
    expect(i18n.language).toBe('en-US');
    expect(error).toHaveBeenCalledWith('Failed to get locale:', 'boom');
  });
});

// The window words its own prompts in the page's language, so it hears of every change.
test('the document and the window follow the language', async () => {
  withNavigator(['en-US']);
  const told = [];
  const win = { document, __KORVANE_IPC__: { language: (code) => told.push(code) } };
  const i18n = createI18n();
  followLanguage(i18n, win);
  await i18n.changeLanguage('zh-CN');
  expect(document.documentElement.lang).toBe('zh-CN');
  expect(told).toEqual(['en-US', 'zh-CN']);
});

describe('the two catalogues', () => {
  const flatten = (tree, prefix = '') =>
    Object.entries(tree).flatMap(([k, v]) => (typeof v === 'string' ? [prefix + k] : flatten(v, `${prefix}${k}.`)));
  const en = new Set(flatten(resources.en.translation));
  const zh = new Set(flatten(resources['zh-CN'].translation));

  // One language at a time: a key only one catalogue holds would show the other language.
  test('hold the same keys', () => {
    expect([...zh].filter((k) => !en.has(k)).sort()).toEqual([]);
    expect([...en].filter((k) => !zh.has(k)).sort()).toEqual([]);
  });

  test.each(['en', 'zh-CN'])('%s has no empty text', (language) => {
    const texts = flatten(resources[language].translation).map((k) => k.split('.').reduce((n, p) => n[p], resources[language].translation));
    expect(texts.filter((t) => t.trim() === '')).toEqual([]);
  });
});

// Every literal key the page looks up exists in both languages, fallback or not: a screen's
// fallback is written in one language only.
describe('catalogue coverage', () => {
  const srcDir = join(process.cwd(), 'src'); // Vitest runs in the page folder
  const files = (dir) =>
    readdirSync(dir).flatMap((name) => {
      const p = join(dir, name);
      return statSync(p).isDirectory() ? files(p) : /\.(jsx?|mjs)$/.test(name) ? [p] : [];
    });
  const uses = files(srcDir).flatMap((file) =>
    [...readFileSync(file, 'utf8').matchAll(/\bt\('([A-Za-z][\w.& ]*)'(\s*,\s*'[^']*')?/g)].map((m) => ({ key: m[1], fallback: !!m[2], file })),
  );
  const has = (tree, key) => key.split('.').reduce((node, part) => (node && typeof node === 'object' ? node[part] : undefined), tree);

  test('the scan finds the lookups of the login screen', () => {
    expect(uses.filter((u) => u.file.endsWith('LoginScreen.jsx')).map((u) => u.key)).toContain('login.unlockVault');
  });

  test.each(['en', 'zh-CN'])('every key used has a text in %s', (language) => {
    const missing = uses
      .filter(({ key }) => typeof has(resources[language].translation, key) !== 'string')
      .map(({ key, file }) => `${key} (${file})`);
    expect(missing).toEqual([]);
  });
});

// Pictographs need a colour emoji font that the window cannot count on (and one that, where
// installed, can take over the spaces and digits of the page's text): symbols are drawn as icons.
test('no text of the page is an emoji', async () => {
  const { readFileSync, readdirSync } = await import('node:fs');
  const { join } = await import('node:path');
  const root = join(__dirname, '..', '..', 'ui', 'src');
  const files = readdirSync(root, { recursive: true }).filter((f) => /\.(jsx?|json)$/.test(f));
  const found = files.flatMap((f) =>
    readFileSync(join(root, f), 'utf8')
      .split('\n')
      .map((line, i) => [f, i + 1, line])
      .filter(([, , line]) => /\p{Extended_Pictographic}/u.test(line)),
  );
  expect(found).toEqual([]);
});
