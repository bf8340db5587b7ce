import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { createI18n } from '../../ui/src/i18n/index.js';
import { VaultList } from '../../ui/src/features/vault/VaultList.jsx';

const GITHUB = { id: 'gh', type: 'password', website: 'GitHub', username: 'octo', password: 'pw', usageCount: 2 };
const MAIL = { id: 'mail', type: 'string', website: 'Mail', username: 'ann', stringData: 'token', usageCount: 1 };

let i18n;
beforeEach(() => {
  localStorage.setItem('i18nextLng', 'en');
  i18n = createI18n();
  window.api = { getGroups: vi.fn(async () => []) };
});
afterEach(() => {
  cleanup();
  delete window.api;
});

const listOf = (props) => (
  <I18nextProvider i18n={i18n}>
    <VaultList passwords={[GITHUB, MAIL]} onEditPassword={vi.fn()} onDeletePassword={vi.fn()} {...props} />
  </I18nextProvider>
);
// Shows the list and lets the group load settle.
async function show(props = {}) {
  const view = render(listOf(props));
  await act(async () => {});
  return { ...view, update: (next) => view.rerender(listOf({ ...props, ...next })) };
}
const card = (name) => screen.getByRole('article', { name });
// The names of the cards shown, in order.
const names = () => screen.queryAllByRole('article').map((c) => c.getAttribute('aria-label'));

// The cards draw again only when their own props or the texts change; each row is a change
// that must still reach the cards at once.
describe('the cards follow every change of the list', () => {
  test('an edited entry shows its new fields; the others stay', async () => {
    const { update } = await show();
    update({ passwords: [{ ...GITHUB, website: 'GitHub Enterprise', username: 'octocat' }, MAIL] });
    expect(within(card('GitHub Enterprise')).getByText('octocat')).toBeTruthy();
    expect(screen.queryByRole('article', { name: 'GitHub' })).toBeNull();
    expect(within(card('Mail')).getByText('ann')).toBeTruthy();
  });

  test('hiding the sensitive buttons takes the delete button off every card, and back', async () => {
    const { update } = await show();
    expect(screen.getAllByTitle('Delete')).toHaveLength(2);
    update({ hideSensitiveButtons: true });
    expect(screen.queryAllByTitle('Delete')).toHaveLength(0);
    update({ hideSensitiveButtons: false });
    expect(screen.getAllByTitle('Delete')).toHaveLength(2);
  });

  test('a language switch while the list shows changes the texts of every card', async () => {
    await show();
    expect(within(card('Mail')).getByRole('group', { name: 'Username/Identifier' })).toBeTruthy();
    await act(async () => i18n.changeLanguage('zh-CN'));
    for (const name of ['GitHub', 'Mail']) {
      const shown = within(card(name));
      expect(shown.getByRole('group', { name: '用户名/标识' })).toBeTruthy();
      expect(shown.getByTitle('编辑')).toBeTruthy();
      expect(shown.getAllByRole('button', { name: '复制' }).length).toBeGreaterThan(0);
    }
    expect(screen.queryByText('Username/Identifier')).toBeNull();
  });

  test.each([
    ['edit', (name) => fireEvent.click(within(card(name)).getByTitle('Edit')), 'onEditPassword', (entry) => [entry]],
    ['delete', (name) => fireEvent.click(within(card(name)).getByTitle('Delete')), 'onDeletePassword', (entry) => [entry.id]],
  ])('%s reaches the handler the root passes now, not the first one', async (_, press, handler, argsOf) => {
    window.confirm = vi.fn(async () => true);
    const first = vi.fn();
    const now = vi.fn();
    const { update } = await show({ [handler]: first });
    update({ [handler]: now });
    await act(async () => press('GitHub'));
    expect(first).not.toHaveBeenCalled();
    expect(now).toHaveBeenCalledWith(...argsOf(GITHUB));
  });

  test('the delete question names the entry in the language shown now', async () => {
    window.confirm = vi.fn(async () => false);
    const onDeletePassword = vi.fn();
    await show({ onDeletePassword });
    await act(async () => i18n.changeLanguage('zh-CN'));
    await act(async () => fireEvent.click(within(card('Mail')).getByTitle('删除')));
    expect(window.confirm).toHaveBeenCalledWith('您确定要删除 Mail 吗？此操作无法撤销。');
    expect(onDeletePassword).not.toHaveBeenCalled();
  });
});

describe('one failing card', () => {
  test('shows its fault in its place; the other cards stay', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    // React reports the caught render error to the window as well; the boundary handles it.
    const handled = (event) => event.preventDefault();
    window.addEventListener('error', handled);
    await show({ passwords: [{ ...GITHUB, website: { not: 'a text' } }, MAIL] });
    window.removeEventListener('error', handled);
    expect(screen.getByRole('alert').textContent).toMatch(/^Error: /);
    expect(within(card('Mail')).getByText('token')).toBeTruthy();
  });
});

describe('the search field', () => {
  test('sits in a search form of its own, which Enter leaves in place with the text kept', async () => {
    await show();
    const search = screen.getByPlaceholderText('Search website, username or description...');
    expect(search.form).toBe(screen.getByRole('search'));
    expect(search.form.elements).toHaveLength(1);
    fireEvent.change(search, { target: { value: 'mail' } });
    expect(fireEvent.submit(search.form)).toBe(false);
    expect(search.value).toBe('mail');
    expect(names()).toEqual(['Mail']);
  });
});

// A long list joins the document in slices; every entry still gets its card, in order.
describe('a long list', () => {
  const many = Array.from({ length: 120 }, (_, i) => ({ id: `e${i}`, type: 'password', website: `Site ${i}`, username: `user${i}` }));

  test('gives every entry its card, in order, also after a search and a reload', async () => {
    const { update } = await show({ passwords: many });
    await waitFor(() => expect(names()).toEqual(many.map((e) => e.website)));

    update({ passwords: many.map((e) => ({ ...e })) });
    expect(names()).toHaveLength(many.length);

    const search = screen.getByPlaceholderText('Search website, username or description...');
    fireEvent.change(search, { target: { value: 'site 1' } });
    await waitFor(() => expect(names()).toEqual(many.filter((e) => e.website.startsWith('Site 1')).map((e) => e.website)));
    fireEvent.change(search, { target: { value: '' } });
    await waitFor(() => expect(names()).toEqual(many.map((e) => e.website)));
  });

  // Types into the search box outside act, which would draw every slice at once.
  async function typeOutsideAct(text) {
    const search = screen.getByPlaceholderText('Search website, username or description...');
    globalThis.IS_REACT_ACT_ENVIRONMENT = false;
    try {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(search, text);
      search.dispatchEvent(new Event('input', { bubbles: true }));
      await Promise.resolve();
    } finally {
      globalThis.IS_REACT_ACT_ENVIRONMENT = true;
    }
  }

  // Every card in the document, shown or waiting out of sight for its slice.
  const inDocument = () => [...document.querySelectorAll('article')].map((c) => c.getAttribute('aria-label'));

  test('a keystroke keeps the cards that still match instead of building them anew', async () => {
    await show({ passwords: many });
    await waitFor(() => expect(names()).toHaveLength(many.length));
    const first = card('Site 0');
    const kept = card('Site 10');
    const search = screen.getByPlaceholderText('Search website, username or description...');

    // Every entry still matches: not one card is built again.
    fireEvent.change(search, { target: { value: 's' } });
    expect(card('Site 0')).toBe(first);
    expect(names()).toHaveLength(many.length);

    // Narrowed: the cards that match at once, the rest out of the document within moments.
    fireEvent.change(search, { target: { value: 'site 1' } });
    const matching = many.filter((e) => e.website.startsWith('Site 1')).map((e) => e.website);
    expect(names().slice(0, 6)).toEqual(matching.slice(0, 6));
    await waitFor(() => expect(inDocument()).toEqual(matching));
    expect(card('Site 10')).toBe(kept);
  });

  test('cards waiting for their slice take no room, are skipped by assistive technology and never keep focus', async () => {
    await show({ passwords: many });
    await waitFor(() => expect(names()).toHaveLength(many.length));
    await typeOutsideAct('site 1');
    const waiting = screen.getByRole('article', { name: 'Site 50', hidden: true }).closest('[aria-hidden="true"]');
    expect(waiting).not.toBeNull();
    expect(waiting.style.height).toBe('0px');
    expect(waiting.style.overflow).toBe('hidden');
    expect(names()).not.toContain('Site 50');
    const button = within(waiting).getAllByRole('button', { hidden: true })[0];
    button.focus();
    expect(document.activeElement).not.toBe(button);
  });

  test('in a list of many blocks of runs, every waiting card is out of sight until the list settles', async () => {
    const long = Array.from({ length: 760 }, (_, i) => ({ id: `l${i}`, type: 'password', website: `Site ${i}`, username: `user${i}` }));
    await show({ passwords: long });
    await waitFor(() => expect(names()).toHaveLength(long.length), { timeout: 20_000 });
    await typeOutsideAct('site 1');
    const matching = long.filter((e) => e.website.startsWith('Site 1')).map((e) => e.website);
    // The first screen of matches shows; every other card still in the document, from the
    // first block's runs to the last block's, is in a part that takes no room.
    expect(names()).toEqual(matching.slice(0, 12));
    for (const name of ['Site 20', 'Site 700', 'Site 759']) {
      const waiting = screen.getByRole('article', { name, hidden: true }).closest('[aria-hidden="true"]');
      expect(waiting?.style.height, name).toBe('0px');
    }
    await waitFor(() => expect(inDocument()).toEqual(matching), { timeout: 20_000 });
    expect(names()).toEqual(matching);
  }, 60_000);

  // The browser's frames, as an intersection observer's first report after each one: the
  // returned function draws one.
  function stubFrames() {
    const waiting = new Set();
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        constructor(report) {
          this.report = report;
        }
        observe(target) {
          this.target = target;
          waiting.add(this);
        }
        unobserve() {}
        disconnect() {
          waiting.delete(this);
        }
      },
    );
    return () =>
      act(async () => {
        for (const observer of [...waiting]) observer.report([{ target: observer.target, isIntersecting: true }]);
      });
  }

  test('each slice of cards waits until the browser has drawn the one before', async () => {
    const drawFrame = stubFrames();
    try {
      await show({ passwords: many });
      expect(names()).toHaveLength(12);
      await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
      expect(names()).toHaveLength(12);
      const counts = [];
      while (names().length < many.length && counts.length < 10) {
        await drawFrame();
        counts.push(names().length);
      }
      expect(counts[0]).toBe(12);
      expect(names()).toEqual(many.map((e) => e.website));
      expect(counts.length).toBeGreaterThan(1);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  test('the runs past a narrowed list\'s end stay, emptied, until no old card is left, then go at once', async () => {
    const drawFrame = stubFrames();
    const long = Array.from({ length: 760 }, (_, i) => ({ id: `l${i}`, type: 'password', website: `Site ${i}`, username: `user${i}` }));
    const runBoxes = () => document.querySelectorAll('[data-skipped-off-screen]').length;
    try {
      await show({ passwords: long });
      for (let i = 0; i < 40 && names().length < long.length; i += 1) await drawFrame();
      expect(names()).toHaveLength(long.length);
      const allRuns = runBoxes();

      fireEvent.change(screen.getByPlaceholderText('Search website, username or description...'), { target: { value: 'site 1' } });
      const matching = long.filter((e) => e.website.startsWith('Site 1')).map((e) => e.website);
      const steps = [];
      for (let i = 0; i < 40 && (inDocument().length > matching.length || runBoxes() === allRuns); i += 1) {
        steps.push(runBoxes());
        await drawFrame();
      }
      // Every step that still held an old card kept every run box; the last step took the
      // emptied ones out together.
      expect(steps.length).toBeGreaterThan(2);
      for (const runs of steps) expect(runs).toBe(allRuns);
      expect(inDocument()).toEqual(matching);
      expect(runBoxes()).toBe(1 + Math.ceil((matching.length - 12) / 48));
    } finally {
      vi.unstubAllGlobals();
    }
  });

  test('a card that left the list comes back with its fields hidden', async () => {
    await show({ passwords: many });
    await waitFor(() => expect(names()).toHaveLength(many.length));
    fireEvent.click(within(card('Site 3')).getByRole('button', { name: 'Show' }));
    expect(within(card('Site 3')).getByRole('button', { name: 'Show' }).getAttribute('aria-pressed')).toBe('true');
    const search = screen.getByPlaceholderText('Search website, username or description...');
    fireEvent.change(search, { target: { value: 'site 1' } });
    await waitFor(() => expect(inDocument()).not.toContain('Site 3'));
    fireEvent.change(search, { target: { value: '' } });
    await waitFor(() => expect(names()).toHaveLength(many.length));
    expect(within(card('Site 3')).getByRole('button', { name: 'Show' }).getAttribute('aria-pressed')).toBe('false');
  });
});
