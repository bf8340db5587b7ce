// The part of Playwright's page and locator interface that the shared page steps use
// (tests/browser/harness/), carried out over WebDriver in the real window: elements are
// found by role, label and text in the page, then clicked, typed into and hovered with
// WebDriver's real input events.
import { WebDriverError } from './webdriver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const DEFAULT_TIMEOUT = 30000;

// Runs in the page: resolves a chain of steps to the matching elements. A simplified form
// of the accessibility tree's roles and names, enough for the page's own markup.
const FINDER = String.raw`
const [steps] = arguments;
const norm = (s) => (s || '').replace(/\s+/g, ' ').trim();
const hiddenTree = (el) => el.closest('[aria-hidden="true"], [inert]') !== null;
const visible = (el) => el.checkVisibility ? el.checkVisibility({ visibilityProperty: true, opacityProperty: false }) : el.getClientRects().length > 0;
const implicitRole = (el) => {
  const tag = el.localName;
  if (tag === 'button') return 'button';
  if (tag === 'a' && el.hasAttribute('href')) return 'link';
  if (/^h[1-6]$/.test(tag)) return 'heading';
  if (tag === 'textarea') return 'textbox';
  if (tag === 'select') return el.multiple || el.size > 1 ? 'listbox' : 'combobox';
  if (tag === 'option') return 'option';
  if (tag === 'dialog') return 'dialog';
  if (tag === 'img') return el.getAttribute('alt') === '' ? 'presentation' : 'img';
  if (tag === 'nav') return 'navigation';
  if (tag === 'article') return 'article';
  if (tag === 'fieldset') return 'group';
  if (tag === 'ul' || tag === 'ol') return 'list';
  if (tag === 'li') return 'listitem';
  if (tag === 'table') return 'table';
  if (tag === 'tr') return 'row';
  if (tag === 'td') return 'cell';
  if (tag === 'th') return 'columnheader';
  if (tag === 'progress') return 'progressbar';
  if (tag === 'input') {
    const t = (el.getAttribute('type') || 'text').toLowerCase();
    if (['button', 'submit', 'reset', 'image'].includes(t)) return 'button';
    if (t === 'checkbox') return 'checkbox';
    if (t === 'radio') return 'radio';
    if (t === 'range') return 'slider';
    if (t === 'number') return 'spinbutton';
    if (t === 'search') return 'searchbox';
    if (['text', 'email', 'tel', 'url'].includes(t)) return 'textbox';
    return null;
  }
  return null;
};
const roleOf = (el) => (el.getAttribute('role') || '').split(' ')[0] || implicitRole(el);
const textOf = (node) => {
  if (node.nodeType === 3) return node.textContent;
  if (node.nodeType !== 1) return '';
  if (node.getAttribute('aria-hidden') === 'true') return '';
  if (node.localName === 'style' || node.localName === 'script') return '';
  if (node.hasAttribute('aria-label')) return ' ' + node.getAttribute('aria-label') + ' ';
  if (node.localName === 'img') return ' ' + (node.getAttribute('alt') || '') + ' ';
  if (node.localName === 'svg') return '';
  let s = '';
  for (const c of node.childNodes) s += textOf(c);
  const block = getComputedStyle(node).display !== 'inline';
  return block ? ' ' + s + ' ' : s;
};
const byIds = (el, attr) => norm((el.getAttribute(attr) || '').split(/\s+/).map((id) => { const r = id && document.getElementById(id); return r ? textOf(r) : ''; }).join(' '));
const labelsOf = (el) => {
  const out = [];
  if (el.hasAttribute('aria-labelledby')) out.push(byIds(el, 'aria-labelledby'));
  if (el.hasAttribute('aria-label')) out.push(norm(el.getAttribute('aria-label')));
  for (const l of el.labels || []) out.push(norm(textOf(l)));
  return out.filter(Boolean);
};
const fromContent = new Set(['button', 'link', 'heading', 'tab', 'option', 'menuitem', 'menuitemradio', 'menuitemcheckbox', 'radio', 'checkbox', 'switch', 'cell', 'columnheader', 'row', 'listitem', 'treeitem', 'tooltip', 'gridcell']);
const nameOf = (el, role) => {
  const labels = labelsOf(el);
  if (labels.length) return labels[0];
  if (el.localName === 'input' && ['button', 'submit', 'reset'].includes(el.type)) return norm(el.value);
  if (fromContent.has(role)) { const t = norm(textOf(el)); if (t) return t; }
  return norm(el.getAttribute('title') || el.getAttribute('placeholder') || '');
};
const matches = (text, wanted) => {
  if (wanted === undefined || wanted === null) return true;
  if (wanted.regex) return new RegExp(wanted.regex, wanted.flags).test(text);
  return wanted.exact ? text === wanted.text : text.toLowerCase().includes(wanted.text.toLowerCase());
};
const all = (scope) => [...scope.querySelectorAll('*')];
const step = (scope, s) => {
  if (s.kind === 'css') return [...scope.querySelectorAll(s.selector)];
  if (s.kind === 'role') {
    return all(scope).filter((el) => {
      if (roleOf(el) !== s.role) return false;
      if (!s.includeHidden && (hiddenTree(el) || !visible(el))) return false;
      if (s.selected !== undefined && (el.getAttribute('aria-selected') === 'true' || (el.localName === 'option' && el.selected)) !== s.selected) return false;
      if (s.checked !== undefined && (el.getAttribute('aria-checked') === 'true' || el.checked === true) !== s.checked) return false;
      if (s.pressed !== undefined && (el.getAttribute('aria-pressed') === 'true') !== s.pressed) return false;
      if (s.disabled !== undefined && (el.disabled === true || el.getAttribute('aria-disabled') === 'true') !== s.disabled) return false;
      return matches(nameOf(el, s.role), s.name);
    });
  }
  if (s.kind === 'label') {
    return all(scope).filter((el) => ['input', 'textarea', 'select'].includes(el.localName) || el.hasAttribute('aria-label') || el.hasAttribute('aria-labelledby'))
      .filter((el) => !hiddenTree(el) && visible(el) && labelsOf(el).some((l) => matches(l, s.text)));
  }
  if (s.kind === 'title') return all(scope).filter((el) => visible(el) && el.hasAttribute('title') && matches(norm(el.getAttribute('title')), s.text));
  if (s.kind === 'placeholder') return all(scope).filter((el) => visible(el) && matches(norm(el.getAttribute('placeholder')), s.text) && el.hasAttribute('placeholder'));
  if (s.kind === 'text') {
    const hits = [...(scope.nodeType === 1 ? [scope] : []), ...all(scope)].filter((el) => visible(el) && !['script', 'style'].includes(el.localName) && matches(norm(el.textContent), s.text));
    return hits.filter((el) => !hits.some((o) => o !== el && el.contains(o)));
  }
  if (s.kind === 'has') return scope.matches && step(scope, s.inner).length > 0 ? [scope] : [];
  return [];
};
let found = [document];
for (const s of steps) {
  if (s.kind === 'nth') { found = s.n < 0 ? found.slice(s.n).slice(0, 1) : found.slice(s.n, s.n + 1); continue; }
  if (s.kind === 'filterText') { found = found.filter((el) => matches(norm(el.textContent), s.text)); continue; }
  const next = [];
  for (const scope of found) for (const el of step(scope, s)) if (!next.includes(el)) next.push(el);
  found = next;
}
return found;
`;

const textSpec = (name, exact) => {
  if (name === undefined) return undefined;
  if (name instanceof RegExp) return { regex: name.source, flags: name.flags };
  return { text: String(name), exact: !!exact };
};

export class Locator {
  constructor(page, steps) {
    this.page = page;
    this.steps = steps;
  }

  with(step) {
    return new Locator(this.page, [...this.steps, step]);
  }

  getByRole(role, { name, exact, ...states } = {}) {
    return this.with({ kind: 'role', role, name: textSpec(name, exact), ...states });
  }
  getByLabel(text, { exact } = {}) {
    return this.with({ kind: 'label', text: textSpec(text, exact) });
  }
  getByText(text, { exact } = {}) {
    return this.with({ kind: 'text', text: textSpec(text, exact) });
  }
  getByPlaceholder(text, { exact } = {}) {
    return this.with({ kind: 'placeholder', text: textSpec(text, exact) });
  }
  getByTitle(text, { exact } = {}) {
    return this.with({ kind: 'title', text: textSpec(text, exact) });
  }
  locator(selector) {
    return this.with({ kind: 'css', selector });
  }
  filter({ hasText }) {
    return this.with({ kind: 'filterText', text: textSpec(hasText, false) });
  }
  first() {
    return this.with({ kind: 'nth', n: 0 });
  }
  last() {
    return this.with({ kind: 'nth', n: -1 });
  }
  nth(n) {
    return this.with({ kind: 'nth', n });
  }

  // The matching elements now. An element the page removes while WebDriver hands it back
  // makes the call fail as stale: look again.
  async all_() {
    for (let i = 0; ; i++) {
      try {
        return await this.page.session.execute(FINDER, [this.steps]);
      } catch (e) {
        if (!(e instanceof WebDriverError && e.error === 'stale element reference') || i > 50) throw e;
        await sleep(20);
      }
    }
  }

  async count() {
    return (await this.all_()).length;
  }

  describe() {
    return JSON.stringify(this.steps);
  }

  // The one element the locator names, waiting for it; more than one is an error, as in
  // Playwright's strict mode.
  async element(timeout = DEFAULT_TIMEOUT) {
    const end = Date.now() + timeout;
    for (;;) {
      const found = await this.all_();
      if (found.length === 1) return found[0];
      if (found.length > 1) throw new Error(`${found.length} elements match ${this.describe()}`);
      if (Date.now() > end) throw new Error(`no element matches ${this.describe()}`);
      await sleep(50);
    }
  }

  // Runs `fn(ref)` on the element, finding it again when the page replaced it meanwhile.
  async act(fn, timeout = DEFAULT_TIMEOUT) {
    const end = Date.now() + timeout;
    for (;;) {
      const ref = await this.element(Math.max(0, end - Date.now()));
      try {
        return await fn(ref);
      } catch (e) {
        if (!(e instanceof WebDriverError && e.error === 'stale element reference') || Date.now() > end) throw e;
        await sleep(50);
      }
    }
  }

  async waitFor({ state = 'visible', timeout = DEFAULT_TIMEOUT } = {}) {
    if (state === 'visible' || state === 'attached') {
      await this.element(timeout);
      return;
    }
    const end = Date.now() + timeout;
    while ((await this.count()) > 0) {
      if (Date.now() > end) throw new Error(`still there after ${timeout} ms: ${this.describe()}`);
      await sleep(50);
    }
  }

  // Clicks with WebDriver's element click (scrolled into view, a real pointer click) once
  // the element is enabled. An element still moving in an animation may be covered: try
  // again until the timeout.
  async click({ timeout = DEFAULT_TIMEOUT } = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      const ref = await this.element(Math.max(0, end - Date.now()));
      // As Playwright does, wait until the element takes clicks.
      const enabled = await this.page.session.execute(`const [el] = arguments; return !(el.disabled || el.getAttribute('aria-disabled') === 'true');`, [ref]);
      if (!enabled) {
        if (Date.now() > end) throw new Error(`still disabled: ${this.describe()}`);
        await sleep(100);
        continue;
      }
      try {
        await this.page.session.click(ref);
        return;
      } catch (e) {
        if (e instanceof WebDriverError && e.error === 'element not interactable') {
          await this.page.session.clickAt(ref);
          return;
        }
        const retry = e instanceof WebDriverError && ['element click intercepted', 'element not interactable', 'stale element reference'].includes(e.error);
        if (!retry || Date.now() > end) throw e;
        await sleep(100);
      }
    }
  }

  async hover() {
    await this.act((ref) => this.page.session.hover(ref));
  }

  // Replaces the value as a person would: select it all, then type the new text.
  async fill(text) {
    await this.act(async (ref) => {
      await this.page.session.execute(`const [el] = arguments; el.focus(); if (el.select) el.select(); else document.execCommand('selectAll');`, [ref]);
      await this.page.session.sendKeys(ref, text === '' ? '\uE003' : text);
    });
  }

  async press(key) {
    const keys = { Enter: '\uE007', Escape: '\uE00C', Tab: '\uE004', Backspace: '\uE003' };
    await this.act((ref) => this.page.session.sendKeys(ref, keys[key] ?? key));
  }

  // Picks the option with `value` of a <select>, as a person's choice would (React reads
  // the change event).
  async selectOption(value) {
    await this.evaluate((el, v) => {
      Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(el, v);
      el.dispatchEvent(new Event('input', { bubbles: true }));
      el.dispatchEvent(new Event('change', { bubbles: true }));
    }, value);
  }

  async check() {
    if (!(await this.isChecked())) await this.click();
  }

  async isChecked() {
    return this.evaluate((el) => el.checked === true || el.getAttribute('aria-checked') === 'true');
  }

  async inputValue() {
    return this.evaluate((el) => el.value);
  }

  async textContent() {
    return this.evaluate((el) => el.textContent);
  }

  async allInnerTexts() {
    return this.page.session.execute(`return arguments[0].map((el) => el.innerText);`, [await this.all_()]);
  }

  async innerText() {
    return this.evaluate((el) => el.innerText);
  }

  async getAttribute(name) {
    return this.evaluate((el, n) => el.getAttribute(n), name);
  }

  async isVisible() {
    return (await this.count()) > 0;
  }

  async evaluate(fn, arg) {
    return this.act((ref) => this.page.session.execute(`const [el, arg] = arguments; return (${fn.toString()})(el, arg);`, [ref, arg ?? null]));
  }

  async elementHandle() {
    return this.element();
  }
}

export class Page {
  constructor(session) {
    this.session = session;
    this.root = new Locator(this, []);
  }

  getByRole(...a) {
    return this.root.getByRole(...a);
  }
  getByLabel(...a) {
    return this.root.getByLabel(...a);
  }
  getByText(...a) {
    return this.root.getByText(...a);
  }
  getByPlaceholder(...a) {
    return this.root.getByPlaceholder(...a);
  }
  getByTitle(...a) {
    return this.root.getByTitle(...a);
  }
  locator(selector) {
    return this.root.locator(selector);
  }

  // Runs `fn(arg)` in the page and returns its (awaited) result, as page.evaluate does.
  evaluate(fn, arg) {
    return this.session.executeAsync(
      `const [arg, done] = arguments; Promise.resolve().then(() => (${fn.toString()})(arg)).then((v) => done({ ok: v === undefined ? null : v }), (e) => done({ error: String(e && e.stack || e) }));`,
      [arg ?? null],
    ).then((r) => {
      if ('error' in r) throw new Error(`in the page: ${r.error}`);
      return r.ok;
    });
  }

  async waitForFunction(fn, arg, { timeout = DEFAULT_TIMEOUT, polling = 50 } = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      const value = await this.evaluate(fn, arg);
      if (value) return value;
      if (Date.now() > end) throw new Error(`waitForFunction timed out: ${fn.toString().slice(0, 200)}`);
      await sleep(polling);
    }
  }

  async waitForTimeout(ms) {
    await sleep(ms);
  }

  async screenshot() {
    return this.session.screenshot();
  }

  get keyboard() {
    return { press: (key) => this.session.keys({ Enter: '\uE007', Escape: '\uE00C', Tab: '\uE004' }[key] ?? key), type: (text) => this.session.keys(text) };
  }
}
