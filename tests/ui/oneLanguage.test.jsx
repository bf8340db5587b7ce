// One language at a time: screens drawn in English show no Chinese text, and screens drawn
// in Chinese show no English text of the catalogue, in their text, labels, titles,
// placeholders and alerts. Each screen is drawn in both languages and opened as far as its
// dialogs go.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { createI18n, resources } from '../../ui/src/i18n/index.js';
import { LoginScreen } from '../../ui/src/features/unlock/LoginScreen.jsx';
import { OneTimeCodePanel } from '../../ui/src/features/vault/totp/OneTimeCodePanel.jsx';
import { EntryCard } from '../../ui/src/features/vault/card/EntryCard.jsx';
import { DataViewerModal } from '../../ui/src/features/vault/card/DataViewerModal.jsx';
import { PasswordPrompt } from '../../ui/src/components/PasswordPrompt.jsx';
import { MessageDialog } from '../../ui/src/components/MessageDialog.jsx';
import { CopyButton } from '../../ui/src/components/CopyButton.jsx';
import { TypedConfirmDialog } from '../../ui/src/features/settings/TypedConfirmDialog.jsx';
import { SettingsPage } from '../../ui/src/features/settings/SettingsPage.jsx';
import { DEFAULT_SETTINGS } from '../../ui/src/features/settings/settingsRules.js';
import { MobileBottomNav } from '../../ui/src/app/MobileBottomNav.jsx';
import { ImportPreviewDialog } from '../../ui/src/features/import-export/ImportPreviewDialog.jsx';
import { SecurityInfoModal } from '../../ui/src/features/dashboard/SecurityInfoModal.jsx';
import { EntryChooser } from '../../ui/src/features/transfer/EntryChooser.jsx';

const i18n = createI18n();
let alerts;

beforeEach(() => {
  alerts = [];
  vi.spyOn(window, 'alert').mockImplementation((text) => alerts.push(String(text)));
  vi.spyOn(console, 'error').mockImplementation(() => {});
  Object.defineProperty(navigator, 'clipboard', { value: { writeText: vi.fn(async () => {}) }, configurable: true });
  window.api = {
    listSpaces: vi.fn(async () => ['archive_20260102_030405']),
    getCurrentSpace: vi.fn(async () => 'default'),
    login: vi.fn(async () => ({ success: false, message: '密码错误' })),
    generateTOTP: vi.fn(async () => ({ success: true, totp: '123456' })),
    generateNextTOTP: vi.fn(async () => ({ success: true, totp: '654321' })),
    getAppInfo: vi.fn(async () => ({ name: 'Korvane', version: '2.0.11' })),
    getSettings: vi.fn(async () => ({ success: true, settings: structuredClone(DEFAULT_SETTINGS) })),
    updateSetting: vi.fn(async () => ({ success: false, message: 'apply_setting_failed: invalid_passwordGenerator_format: x' })),
  };
});
afterEach(async () => {
  cleanup();
  delete window.api;
  await i18n.changeLanguage('en');
});

const flatten = (tree, prefix = '') =>
  Object.entries(tree).flatMap(([k, v]) => (typeof v === 'string' ? [[prefix + k, v]] : flatten(v, `${prefix}${k}.`)));
const chinese = new Map(flatten(resources['zh-CN'].translation));

// English catalogue texts that differ from the Chinese ones, as patterns: a placeholder
// stands for any text, case does not count (a raw kind id "password" is the English
// "Password"), and a text may go on after ": " (an alert with its detail).
const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const englishTexts = flatten(resources.en.translation)
  .filter(([key, text]) => chinese.get(key) !== text)
  .map(([key, text]) => ({ key, pattern: new RegExp(`^${escape(text).replace(/\\\{\\\{\w+\\\}\\\}/g, '.+?')}(: .*)?$`, 'is') }));

const CJK = /[\u3000-\u303f\u3400-\u9fff\uff00-\uffef]/;
// Languages are offered under their own names.
const OWN_NAMES = new Set(['简体中文', 'English']);

function shownTexts() {
  const texts = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  while (walker.nextNode()) texts.push(walker.currentNode.nodeValue.trim());
  for (const element of document.body.querySelectorAll('[aria-label], [title], [placeholder], [alt]')) {
    for (const name of ['aria-label', 'title', 'placeholder', 'alt']) texts.push((element.getAttribute(name) ?? '').trim());
  }
  return [...texts, ...alerts].filter((text) => text !== '' && !OWN_NAMES.has(text));
}

function otherLanguage(language) {
  const texts = shownTexts();
  if (language === 'en') return texts.filter((text) => CJK.test(text));
  return texts.flatMap((text) => englishTexts.filter(({ pattern }) => pattern.test(text)).map(({ key }) => `${text} (${key})`));
}

const settle = () => act(async () => {});

const conflict = {
  key: 'example.com|ann',
  imported: { id: 'i1', website: 'example.com', username: 'ann', type: 'password', password: 'p1', updatedAt: '2026-01-02T03:04:05Z' },
  existing: { id: 's1', website: 'example.com', username: 'ann', type: 'password', password: 'p0', updatedAt: '2025-01-02T03:04:05Z' },
};
const fresh = { id: 'n1', website: 'site.example', username: '', type: 'mfa', secret: 'JBSWY3DPEHPK3PXP' };

// Each screen: how to draw it, then what to open on it.
const SCREENS = [
  [
    'the login screen, a wrong password and the archive-delete dialog',
    () => <LoginScreen onSuccess={() => {}} />,
    async () => {
      await screen.findByText('20260102_030405');
      fireEvent.change(screen.getByLabelText(i18n.t('setup.masterPassword')), { target: { value: 'x' } });
      await act(async () => fireEvent.click(screen.getByRole('button', { name: i18n.t('login.unlockVault') })));
      await screen.findByRole('alert');
      fireEvent.click(screen.getByRole('button', { name: `${i18n.t('common.delete')} 20260102_030405` }));
      expect(screen.getByRole('dialog')).toBeTruthy();
    },
  ],
  [
    'the one-time-code panel',
    () => (
      <>
        <OneTimeCodePanel secret="JBSWY3DPEHPK3PXP" />
        <OneTimeCodePanel secret="JBSWY3DPEHPK3PXP" issuer="Example" accountName="ann" />
        <OneTimeCodePanel secret="" />
      </>
    ),
    async () => {
      await settle();
      await act(async () => fireEvent.click(screen.getAllByRole('button', { name: i18n.t('totp.copySecret') })[0]));
    },
  ],
  [
    'entry cards of every kind, one without website or notes',
    () => (
      <>
        {[
          { id: 'c1', type: 'password', website: 'site.example', username: 'ann', password: 'pw', notes: 'n' },
          { id: 'c2', type: 'mfa', secret: 'JBSWY3DPEHPK3PXP' },
          { id: 'c3', type: 'base64', website: 'site.example', base64Data: 'aGVsbG8=' },
          { id: 'c4', type: 'json', website: 'site.example', jsonData: '{"a":1}' },
          { id: 'c5', type: 'string', website: 'site.example', stringData: 'x' },
        ].map((entry) => (
          <EntryCard key={entry.id} password={entry} onEdit={() => {}} onDelete={() => {}} />
        ))}
      </>
    ),
    async () => settle(),
  ],
  [
    'the data viewer, decoded and failing',
    () => (
      <>
        <DataViewerModal isOpen onClose={() => {}} title="T-1" data="aGVsbG8=" type="base64" />
        <DataViewerModal isOpen onClose={() => {}} title="T-1" data="a$b=" type="base64" />
        <DataViewerModal isOpen onClose={() => {}} title="T-1" data='{"a":' type="json" />
      </>
    ),
    async () => {},
  ],
  ['the password prompt', () => <PasswordPrompt isOpen onClose={() => {}} onConfirm={() => {}} />, async () => {}],
  [
    'the typed confirmation, refused',
    () => <TypedConfirmDialog isOpen onClose={() => {}} onConfirm={() => {}} requiredText="DELETE ALL" />,
    async () => {
      fireEvent.change(screen.getByRole('textbox'), { target: { value: 'nope' } });
      fireEvent.keyDown(screen.getByRole('textbox'), { key: 'Enter' });
    },
  ],
  ['a message dialog with its own buttons', () => <MessageDialog isOpen onClose={() => {}} title="T-1" />, async () => {}],
  [
    'a copy button after the copy',
    () => <CopyButton text="x" label="C-1" />,
    async () => act(async () => fireEvent.click(screen.getByRole('button'))),
  ],
  ['the mobile bar', () => <MobileBottomNav currentView="main" onViewChange={() => {}} />, async () => {}],
  [
    'the import preview with a new entry and a conflict',
    () => <ImportPreviewDialog isOpen onClose={() => {}} onConfirm={() => {}} importData={[fresh, conflict.imported]} conflicts={[conflict]} />,
    async () => {},
  ],
  [
    'the security window, every tab',
    () => <SecurityInfoModal isOpen onClose={() => {}} />,
    async () => {
      for (const tab of ['encryption', 'architecture']) {
        await act(async () => fireEvent.click(screen.getByRole('tab', { name: new RegExp(i18n.t(`modals.security.tabs.${tab}`)) })));
      }
    },
  ],
  [
    'the entry chooser of the sending side',
    () => (
      <EntryChooser
        grouped={[{ label: i18n.t('common.unbound'), entries: [{ id: 'a', website: 'site.example' }] }]}
        sendableCount={1}
        selection={new Set()}
        onToggle={() => {}}
        onToggleAll={() => {}}
        folded={new Set()}
        onToggleGroup={() => {}}
        search=""
        onSearch={() => {}}
      />
    ),
    async () => {},
  ],
  [
    'the settings, a cleared length and the danger zone',
    () => <SettingsPage settings={{ ...structuredClone(DEFAULT_SETTINGS), ui: { ...DEFAULT_SETTINGS.ui, hideSensitiveButtons: false } }} onSettingsUpdate={() => {}} onLogout={() => {}} />,
    async () => {
      const length = screen.getByRole('spinbutton', { name: i18n.t('settings.general.defaultLength.name') });
      await act(async () => fireEvent.change(length, { target: { value: '' } }));
      await screen.findByRole('status');
      const danger = screen.getAllByRole('button', { name: new RegExp(i18n.t('settings.danger.title')) })[0];
      await act(async () => fireEvent.click(danger));
      fireEvent.click(screen.getAllByRole('button', { name: i18n.t('settings.danger.clearPasswords.name') }).at(-1));
      expect(within(screen.getByRole('dialog')).getByRole('textbox')).toBeTruthy();
    },
  ],
];

describe.each(['en', 'zh-CN'])('drawn in %s', (language) => {
  test.each(SCREENS)('%s shows no text of the other language', async (_name, draw, open) => {
    await i18n.changeLanguage(language);
    render(<I18nextProvider i18n={i18n}>{draw()}</I18nextProvider>);
    await open();
    await settle();
    expect(shownTexts().length).toBeGreaterThan(0);
    expect(otherLanguage(language)).toEqual([]);
  });
});
