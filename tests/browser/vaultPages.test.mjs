// The vault list in pages, and how long it takes to show and filter 2,000 entries.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, screenshot, startWorld } from './harness/index.mjs';
import { logInThroughPage } from './harness/screens.mjs';
import { seedEntries, setUiSettings, storedEntries } from './harness/vault.mjs';

const PASSWORD = 'many pages';
const two = (n) => String(n).padStart(2, '0');
// "Site 01" is used most, so the usage order is the order of the numbers.
const site = (n, total) => ({
  id: `s${n}`,
  type: 'string',
  dataType: 'string',
  website: `Site ${two(n)}`,
  username: `user${n}`,
  stringData: `value ${n}`,
  usageCount: total - n,
});

const NEEDS = ['check_setup_status', 'setup_master_password', 'verify_master_password', 'load_passwords', 'process_import_with_resolution', 'get_settings', 'update_setting', 'delete_password', 'increment_usage_count'];
const world = await startWorld({ needs: NEEDS });
before(async () => {
  if (world.skip) return;
  await world.bridge.invoke('setup_master_password', { password: PASSWORD });
  await seedEntries(world.bridge, PASSWORD, Array.from({ length: 60 }, (_, i) => site(i + 1, 2000)));
});
after(async () => world.close());

const cardNames = (page) => page.getByRole('article').evaluateAll((cards) => cards.map((c) => c.getAttribute('aria-label')));
const cardCount = (page, n) => page.waitForFunction((count) => document.querySelectorAll('article').length === count, n, { timeout: 180_000 });
const range = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => `Site ${two(from + i)}`);
const barOf = (page) => page.getByRole('navigation').filter({ has: page.getByRole('button', { name: '‹' }) });
const pageBar = (page) =>
  barOf(page).evaluate((nav) => [...nav.children].map((el) => el.textContent || el.getAttribute('aria-label')).join(' '));

test('sixty entries in pages of twenty', { skip: world.skip }, async () => {
  await setUiSettings(world.bridge, { pagination: { enabled: true, pageSize: 20 } });
  const { page, context, problems } = await openPage(world.browser, world.bridge);
  await logInThroughPage(page, PASSWORD);
  await cardCount(page, 20);
  assert.deepEqual(await cardNames(page), range(1, 20));
  assert.equal(await pageBar(page), '‹ 1 2 3 ›');
  assert.ok(await page.getByRole('button', { name: '‹' }).isDisabled());
  await screenshot(page, 'vault-pages');

  await page.getByRole('button', { name: '›' }).click();
  await page.getByRole('article', { name: 'Site 21' }).waitFor();
  assert.deepEqual(await cardNames(page), range(21, 40));
  assert.equal(await page.getByRole('button', { name: '2', exact: true }).getAttribute('aria-current'), 'page');

  await page.getByRole('button', { name: '3', exact: true }).click();
  await page.getByRole('article', { name: 'Site 41' }).waitFor();
  assert.deepEqual(await cardNames(page), range(41, 60));
  assert.ok(await page.getByRole('button', { name: '›' }).isDisabled());

  // A new search starts again on page 1; a single page has no bar.
  await page.getByPlaceholder('Search website, username or description...').fill('site 5');
  await cardCount(page, 10);
  assert.deepEqual(await cardNames(page), range(50, 59));
  assert.equal(await barOf(page).count(), 0);
  await page.getByRole('button', { name: 'Close' }).click();
  await page.getByRole('article', { name: 'Site 01' }).waitFor();
  assert.equal(await pageBar(page), '‹ 1 2 3 ›');
  assert.deepEqual(problems, []);
  await context.close();
});

test('deleting the only entry of the last page shows the page before it', { skip: world.skip }, async () => {
  await setUiSettings(world.bridge, { hideSensitiveButtons: false, pagination: { enabled: true, pageSize: 59 } });
  const { page, context } = await openPage(world.browser, world.bridge);
  await logInThroughPage(page, PASSWORD);
  await page.getByRole('button', { name: '2', exact: true }).click();
  await cardCount(page, 1);
  await world.bridge.answerDialog('message', true);
  await page.getByRole('article', { name: 'Site 60' }).getByTitle('Delete').click();
  await cardCount(page, 59);
  assert.deepEqual(await cardNames(page), range(1, 59));
  assert.equal(await barOf(page).count(), 0);
  assert.equal((await storedEntries(world.bridge, PASSWORD)).length, 59);
  await setUiSettings(world.bridge, { hideSensitiveButtons: true });
  await context.close();
});

test('pages switched on in the settings page take effect in the open list at once', { skip: world.skip }, async () => {
  await setUiSettings(world.bridge, { pagination: { enabled: false, pageSize: 20 } });
  const { page, context, problems } = await openPage(world.browser, world.bridge);
  await logInThroughPage(page, PASSWORD);
  await cardCount(page, 59);

  const stored = () => page.waitForResponse((r) => r.url().endsWith('/__ipc') && JSON.parse(r.request().postData() ?? '{}').cmd === 'update_setting');
  await page.getByRole('tab', { name: 'Settings' }).click();
  let reply = stored();
  await page.getByRole('switch', { name: 'Enable Pagination' }).click();
  await reply;
  reply = stored();
  await page.getByLabel('Items per Page', { exact: true }).fill('7');
  await reply;

  await page.getByRole('tab', { name: 'Vault' }).click();
  await cardCount(page, 7);
  assert.deepEqual(await cardNames(page), range(1, 7));
  assert.deepEqual(problems, []);
  await context.close();
});

// The figures are only printed, since the machine's load decides them; what is asserted is
// that every entry keeps a working card.
test('2,000 entries: every card in the document; time to first render and to filter', { skip: world.skip }, async (t) => {
  const more = Array.from({ length: 2000 - 59 }, (_, i) => site(i + 61, 2000));
  // A few one-time-code entries, so their panels are part of the measurement.
  for (const entry of more.slice(0, 20)) Object.assign(entry, { type: 'mfa', dataType: 'mfa', secret: 'JBSWY3DPEHPK3PXP' });
  // Cards of the other kinds far down the list, for the resting cards below.
  const other = [
    { type: 'password', dataType: 'password', password: 'pw', url: 'https://example.com/a/very/long/address/that/runs/past/the/card', showUrl: true, notes: 'a note long enough to be cut off at the end of the line of its card' },
    { type: 'password', dataType: 'password', password: 'pw' },
    { type: 'base64', dataType: 'base64', base64Data: 'SGVsbG8sIEtvcnZhbmUh'.repeat(20) },
    { type: 'json', dataType: 'json', jsonData: JSON.stringify({ port: 8080, hosts: Array.from({ length: 30 }, (_, i) => `host-${i}`) }) },
    { type: 'mfa', dataType: 'mfa', secret: 'JBSWY3DPEHPK3PXP' },
  ];
  other.forEach((fields, i) => Object.assign(more[200 - 61 + i], fields));
  await seedEntries(world.bridge, PASSWORD, more);
  assert.equal((await storedEntries(world.bridge, PASSWORD)).length, 2000);

  const figures = [];
  for (const pagination of [{ enabled: false, pageSize: 20 }, { enabled: true, pageSize: 20 }]) {
    await setUiSettings(world.bridge, { pagination });
    const expected = pagination.enabled ? 20 : 2000;
    const { page, context, problems } = await openPage(world.browser, world.bridge);
    await page.getByRole('heading', { name: 'Welcome Back' }).waitFor();
    await page.getByLabel('Master Password', { exact: true }).fill(PASSWORD);
    let start = Date.now();
    await page.getByRole('button', { name: 'Unlock Vault' }).click();
    await page.getByRole('article').first().waitFor({ timeout: 180_000 });
    const firstCard = Date.now() - start;
    await cardCount(page, expected);
    const allCards = Date.now() - start;

    const search = page.getByPlaceholder('Search website, username or description...');
    start = Date.now();
    await search.fill('site 1999');
    await cardCount(page, 1);
    const filter = Date.now() - start;
    start = Date.now();
    await search.fill('');
    await cardCount(page, expected);
    const unfilter = Date.now() - start;

    if (!pagination.enabled) {
      // Every entry keeps its card, in order, and a card far below the window works when
      // the keyboard reaches it.
      const names = [...range(1, 59), ...range(61, 2001)];
      assert.deepEqual(await cardNames(page), names);
      // Cards far from the view rest. Brought into view they wake, and at rest they are laid
      // out exactly as awake, but for the kind's name drawn behind each card, which rests out
      // of sight.
      const restsIn = (name, resting) =>
        page.waitForFunction(([label, want]) => (document.querySelector(`[aria-label="${label}"]`).closest('[data-resting]') !== null) === want, [name, resting]);
      const far = page.getByRole('article', { name: 'Site 200', exact: true });
      assert.ok(await far.evaluate((card) => card.closest('[data-skipped-off-screen]').hasAttribute('data-resting')));
      await far.evaluate((card) => card.scrollIntoView());
      await restsIn('Site 200', false);
      const [atRest, awake] = await far.evaluate((card) => {
        const run = card.closest('[data-skipped-off-screen]');
        run.setAttribute('data-resting', '');
        const shown = [...run.querySelectorAll('article, article *')].filter((el) => el.getClientRects().length > 0);
        const shape = () => {
          const base = run.getBoundingClientRect();
          return shown.map((el) => {
            const r = el.getBoundingClientRect();
            return `${el.closest('article').getAttribute('aria-label')} ${el.tagName} ${Math.round(r.x - base.x)},${Math.round(r.y - base.y)} ${Math.round(r.width)}x${Math.round(r.height)}`;
          });
        };
        const before = shape();
        run.removeAttribute('data-resting');
        return [before, shape()];
      });
      assert.ok(atRest.some((line) => line.startsWith('Site 204 ')));
      assert.deepEqual(atRest, awake);
      await context.grantPermissions(['clipboard-read', 'clipboard-write']);
      const last = page.getByRole('article', { name: 'Site 2000' });
      await last.getByTitle('Edit').focus();
      assert.ok(await last.evaluate((card) => card.getBoundingClientRect().top < window.innerHeight));
      // The cards brought into view wake; those left far above go to rest.
      await restsIn('Site 2000', false);
      await restsIn('Site 01', true);
      await page.keyboard.press('Tab');
      const focused = () => page.evaluate(() => `${document.activeElement.closest('article')?.getAttribute('aria-label')}: ${document.activeElement.textContent}`);
      assert.equal(await focused(), 'Site 2000: Copy');
      const counted = page.waitForResponse((r) => r.url().endsWith('/__ipc') && JSON.parse(r.request().postData() ?? '{}').cmd === 'increment_usage_count');
      await page.keyboard.press('Enter');
      await counted;
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'user2000');
      assert.equal((await storedEntries(world.bridge, PASSWORD)).find((e) => e.id === 's2000').usageCount, 1);
    }

    const mode = pagination.enabled ? 'paged by 20' : 'all on one page';
    figures.push(`${mode}: first card ${firstCard} ms, all ${expected} cards ${allCards} ms, filter to one ${filter} ms, back to all ${unfilter} ms`);
    assert.deepEqual(problems, []);
    await context.close();
  }
  for (const line of figures) {
    t.diagnostic(`2,000 entries, ${line}`);
    console.log(`2,000 entries, ${line}`);
  }
});
