// Entries in the real window: each kind added through the form, edited, deleted after the
// native question, found by search and by group, and the group manager.
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { windowForFile } from './harness/index.mjs';
import { logInThroughPage } from '../browser/harness/screens.mjs';
import { choose, openAddForm, save } from '../browser/harness/entryForms.mjs';
import { eventually } from '../browser/harness/transfer.mjs';

const PASSWORD = 'webkit entries';
const SECRET = 'JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP';
const world = await windowForFile();
const { page, bridge } = world;
const stored = () => bridge.invoke('load_passwords', { masterPassword: PASSWORD });
const storedBy = async (website) => (await stored()).find((e) => e.website === website);
const card = (name) => page.getByRole('article', { name });
const cardCount = (n) => page.waitForFunction((count) => document.querySelectorAll('article').length === count, n);

before(async () => {
  await bridge.invoke('setup_master_password', { password: PASSWORD });
  await bridge.invoke('update_setting', { key: 'ui', value: { ...(await bridge.invoke('get_settings')).settings.ui, hideSensitiveButtons: false } });
  await world.reload();
  await logInThroughPage(page, PASSWORD);
});

test('an entry of each kind is added through the form and stored as entered', async () => {
  const kinds = [
    ['Password', 'password', 'github.com', 'Password', 'password', 'Correct-Horse-9!'],
    ['MFA Key', 'mfa', 'Google', 'MFA Secret', 'secret', SECRET],
    ['Base64 Data', 'base64', 'cert.pem', 'Base64 Data', 'base64Data', 'SGVsbG8sIEtvcnZhbmUh'],
    ['String', 'string', 'API key', 'String Data', 'stringData', 'sk-live-1234'],
    ['JSON', 'json', 'service.json', 'JSON Data', 'jsonData', '{"endpoint": "https://api.example.com", "retries": 3}'],
  ];
  for (const [kindLabel, kind, website, fieldLabel, key, value] of kinds) {
    const form = await openAddForm(page);
    await choose(form, 'Data Type', kindLabel);
    await form.getByLabel('Website/Name').fill(website);
    if (kind !== 'mfa') await form.getByLabel('Username/Identifier').fill(`${kind} user`);
    await form.getByLabel(fieldLabel, { exact: true }).fill(value);
    await save(form, 'Save Record');
    const entry = await eventually(() => storedBy(website), { what: `the ${kind} entry` });
    assert.deepEqual([entry.dataType, entry[key]], [kind, value], kind);
  }
  await cardCount(kinds.length);
  assert.deepEqual(await world.problems(), []);
});

// The window paints without compositing: the page steps the bar itself, a sixtieth of it at a
// time, instead of leaving a CSS transition to draw sixty frames a second.
test('the countdown bar eases to each new share in steps of its own, with no CSS transition', async () => {
  const bar = card('Google').getByRole('progressbar');
  await bar.waitFor();
  assert.equal(await bar.evaluate((el) => getComputedStyle(el).transitionDuration), '0s');
  const samples = [];
  const end = Date.now() + 4500;
  while (Date.now() < end) samples.push(await bar.evaluate((el) => [Number(el.getAttribute('aria-valuenow')), el.style.transform]));
  const scale = (transform) => Number(/^scaleX\(([\d.e-]+)\)$/.exec(transform)?.[1]);
  // Each whole second seen from its start: the shares drawn while it lasted.
  const seconds = [];
  for (const [left, transform] of samples) {
    if (seconds.at(-1)?.left !== left) seconds.push({ left, shares: [] });
    seconds.at(-1).shares.push(scale(transform));
  }
  const step = 1 / 60;
  // A transform reads back with six decimals.
  const near = (x, y) => Math.abs(x - y) <= 1e-6;
  let checked = 0;
  for (let k = 1; k + 1 < seconds.length; k += 1) {
    const { left, shares } = seconds[k];
    if (left === 30 || left === 1 || seconds[k + 1].left !== left - 1) continue;
    const to = left / 30;
    // The move to this second's share takes over the last one at its end, or where it stands.
    assert.ok(shares.every((x, i) => x >= to - 1e-6 && (i === 0 || x <= shares[i - 1])), `${left}s: steps down to ${to}: ${shares}`);
    assert.ok(shares.some((x) => x > to + 1e-6 && x < shares[0] - 1e-6), `${left}s: drawn through a step between: ${shares}`);
    // Its last step comes with the next tick, at most one step short when that tick is late.
    const next = seconds[k + 1].shares[0];
    assert.ok(near(next, to) || (next > to && next <= to + step + 1e-6), `${left}s: at its share with the next tick: ${next} vs ${to}`);
    checked += 1;
  }
  assert.ok(checked >= 1, `a whole second of the countdown was seen: ${JSON.stringify(seconds)}`);
});

// Without compositing WebKit lays out the whole page when two separate texts change in one
// frame: the seconds are drawn into canvases, and a tick changes no text of the document.
test('a tick redraws the seconds in their canvases and changes no text of the document', async () => {
  await card('Google').getByRole('progressbar').waitFor();
  const seen = await page.evaluate(async (name) => {
    const article = document.querySelector(`article[aria-label="${name}"]`);
    const bar = article.querySelector('[role="progressbar"]');
    const left = () => Number(bar.getAttribute('aria-valuenow'));
    // Clear of a step's end, where the codes themselves change.
    while (left() > 26 || left() < 5) await new Promise((r) => setTimeout(r, 200));
    const canvases = [...article.querySelectorAll('canvas')];
    const pictures = () => canvases.map((c) => c.toDataURL());
    const blank = canvases.map((c) => Object.assign(document.createElement('canvas'), { width: c.width, height: c.height }).toDataURL());
    const changes = [];
    const observer = new MutationObserver((records) => changes.push(...records.map((r) => r.type)));
    observer.observe(article, { subtree: true, childList: true, characterData: true });
    const before = { left: left(), pictures: pictures() };
    await new Promise((r) => setTimeout(r, 2200));
    observer.disconnect();
    const after = pictures();
    return {
      canvases: canvases.map((c) => c.getAttribute('aria-hidden')),
      drawn: after.map((p, k) => p !== blank[k]),
      redrawn: after.map((p, k) => p !== before.pictures[k]),
      ticks: before.left - left(),
      changes,
      text: article.innerText,
    };
  }, 'Google');
  assert.deepEqual(seen.canvases, ['true', 'true'], 'the next code\'s seconds and the bar\'s');
  assert.deepEqual(seen.drawn, [true, true]);
  assert.ok(seen.ticks >= 2, `two ticks were seen: ${seen.ticks}`);
  assert.deepEqual(seen.redrawn, [true, true]);
  assert.deepEqual(seen.changes, []);
  assert.doesNotMatch(seen.text, /\d+s\b/);
});

test('an entry is edited through its card and deleted only after the question says yes', async () => {
  await card('github.com').getByRole('button', { name: 'Edit' }).click();
  const form = page.getByRole('dialog', { name: 'Edit Record' });
  await form.getByLabel('Username/Identifier').fill('octo');
  await save(form, 'Save Changes');
  await eventually(async () => (await storedBy('github.com')).username === 'octo', { what: 'the edited username' });

  const asked = (await bridge.dialogs()).length;
  await bridge.answerDialog('message', false);
  await card('API key').getByTitle('Delete').click();
  const question = await eventually(async () => (await bridge.dialogs())[asked], { what: 'the delete question' });
  assert.match(question.args.message, /API key/);
  await card('API key').waitFor();
  assert.ok(await storedBy('API key'));

  await bridge.answerDialog('message', true);
  await card('API key').getByTitle('Delete').click();
  await card('API key').waitFor({ state: 'detached' });
  assert.equal(await storedBy('API key'), undefined);
});

test('search narrows the list; a group made in the manager filters it', async () => {
  const search = page.getByPlaceholder('Search website, username or description...');
  for (const [text, count] of [['octo', 1], ['mfa', 1], ['json', 1], ['nothing like it', 0], ['', 4]]) {
    await search.fill(text);
    await cardCount(count);
  }

  await page.getByRole('button', { name: 'Manage Groups' }).click();
  const manager = page.getByRole('dialog', { name: 'Manage Groups' });
  await manager.getByPlaceholder("Group name, e.g., 'Work', 'Personal'").fill('Work');
  await manager.getByRole('button', { name: 'Create Group' }).click();
  await manager.getByRole('listitem').filter({ hasText: 'Work' }).waitFor();
  const [work] = await bridge.invoke('get_groups');
  assert.equal(work.name, 'Work');
  await page.keyboard.press('Escape');
  await manager.waitFor({ state: 'detached' });

  const ids = (await stored()).filter((e) => ['github.com', 'Google'].includes(e.website)).map((e) => e.id);
  await bridge.invoke('move_passwords_to_group', { passwordIds: ids, groupId: work.id, masterPassword: PASSWORD });
  await world.reload();
  await logInThroughPage(page, PASSWORD);
  await page.getByRole('button', { name: 'All Groups (4)' }).click();
  await page.getByRole('checkbox', { name: /^Work/ }).check();
  await page.getByRole('button', { name: 'Work (2)' }).waitFor();
  await cardCount(2);
  assert.deepEqual(await world.problems(), []);
});
