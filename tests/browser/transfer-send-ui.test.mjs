// The sending tab as a user drives it: a vault of 100 entries is chosen, protected with a
// share password, shown in a chosen density, recorded as WebM through the record controls
// and saved through the save dialog; a second installation loads that recording in its
// receiving tab, unpacks it, previews the same 100 entries and imports them.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { BARCODE_FLAGS, openPage, screenshot, startWorld } from './harness/index.mjs';
import { animationsDone, logInThroughPage, openTransfer, openTransferReceiveTab } from './harness/screens.mjs';
import { COUNT_RECORDED, eventually } from './harness/transfer.mjs';

const MASTER = 'send ui master';
const SHARE_PASSWORD = 'harbour lights 9';
const ENTRY_COUNT = 100;
// Seconds of barcode recorded: several passes of the share, so a receiver slowed by a busy
// machine still sees every frame it needs before the video ends.
const RECORD_SECONDS = 3;
const NEEDS = ['setup_master_password', 'load_passwords', 'process_import_with_resolution', 'prepare_cimbar_payload', 'prepare_cimbar_import', 'analyze_import_data'];

const sender = await startWorld({ needs: NEEDS, browserArgs: BARCODE_FLAGS });
let receiver = null;
after(async () => {
  await receiver?.close();
  await sender.close();
});

// Seeded, so every run sends the same vault: passwords of random characters (which zstd
// cannot shrink), as a real vault's are.
function entries() {
  let state = 0x9e3779b9;
  const random = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
  };
  const chars = 'ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789!@#$%^&*-_=+';
  const text = (n, from = chars) => Array.from({ length: n }, () => from[Math.floor(random() * from.length)]).join('');
  const services = ['mail', 'bank', 'shop', 'cloud', 'forum', 'news', 'travel', 'games', '网盘', 'work'];
  return Array.from({ length: ENTRY_COUNT }, (_, i) => ({
    title: `${services[i % services.length]} ${i}`,
    website: `${services[i % services.length]}-${i}.example.org`,
    username: i % 9 === 0 ? `用户${i}` : `${text(7, 'abcdefghijklmnopqrstuvwxyz')}@example.org`,
    password: text(14 + (i % 8)),
    notes: i % 4 === 0 ? `recovery code ${text(10)}\n"quoted" \\ ${i}` : '',
    type: 'password',
  }));
}

// The stored entries as text, in id order: equal texts mean byte-equal entries.
const storedText = (list) => JSON.stringify([...list].sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0)));

test('a share recorded through the sending tab is received from that recording with the same 100 entries', { skip: sender.skip }, async () => {
  await sender.bridge.invoke('setup_master_password', { password: MASTER });
  await sender.bridge.invoke('process_import_with_resolution', { passwords: entries(), resolution: { mode: 'add', conflicts: {} }, masterPassword: MASTER });
  const sent = await sender.bridge.invoke('load_passwords', { masterPassword: MASTER });
  assert.equal(sent.length, ENTRY_COUNT);

  const sending = await openPage(sender.browser, sender.bridge, { initScripts: [COUNT_RECORDED] });
  const { page } = sending;
  await logInThroughPage(page, MASTER);
  await openTransfer(page);
  const status = page.getByRole('status');
  // The whole vault starts selected; the select-all button takes it away and back.
  await status.getByText(`Transfer Ready (${ENTRY_COUNT} items)`).waitFor();
  await page.getByRole('button', { name: 'Deselect all' }).click();
  await status.getByText('Select at least one entry').waitFor();
  await page.getByRole('button', { name: 'Select all' }).click();
  await page.getByRole('group', { name: 'Security' }).getByRole('button', { name: 'Custom password' }).click();
  await page.getByLabel('Share password').fill(SHARE_PASSWORD);
  await page.getByRole('group', { name: 'Density' }).getByRole('button', { name: 'B', exact: true }).click();
  await status.getByText(`Transfer Ready (${ENTRY_COUNT} items)`).waitFor();
  const shareRequests = (await sender.bridge.calls()).filter((c) => c.cmd === 'prepare_cimbar_payload');
  assert.equal(shareRequests.at(-1).args.sharePassword, SHARE_PASSWORD);
  assert.equal(shareRequests.at(-1).args.selectedIds.length, ENTRY_COUNT);

  const view = page.getByRole('img', { name: 'Transfer barcode' });
  await view.waitFor({ state: 'visible' });
  const recording = join(sender.home.root, 'share.webm');
  await sender.bridge.answerDialog('save', recording);
  await view.hover();
  await page.getByRole('combobox', { name: 'Recording format' }).selectOption('webm');
  await page.getByRole('button', { name: 'Record' }).click();
  const bar = page.getByRole('progressbar', { name: 'Recording' });
  await eventually(async () => Number(await bar.getAttribute('aria-valuenow')) >= RECORD_SECONDS, { what: `${RECORD_SECONDS} s of recording` });
  await eventually(() => page.evaluate(() => window.__recordedBytes > 0), { what: 'data from the recorder', timeout: 60_000 });
  await screenshot(page, 'transfer-send-ui-recording');
  await page.getByRole('button', { name: 'WEBM', exact: true }).or(page.getByRole('button', { name: 'Done', exact: true })).click();
  await eventually(() => existsSync(recording) && statSync(recording).size > 0, { what: 'the saved recording', timeout: 60_000 });
  const saved = (await sender.bridge.calls()).filter((c) => c.cmd === 'plugin:dialog|save').at(-1);
  assert.equal((saved.args.options ?? saved.args).defaultPath, 'cimbar-b.webm');
  assert.deepEqual(sending.problems, []);
  await sending.context.close();

  receiver = await startWorld({ needs: NEEDS });
  await receiver.bridge.invoke('setup_master_password', { password: MASTER });
  const receiving = await openPage(receiver.browser, receiver.bridge);
  const rpage = receiving.page;
  await logInThroughPage(rpage, MASTER);
  await openTransferReceiveTab(rpage);
  await receiver.bridge.answerDialog('open', recording);
  const began = Date.now();
  await rpage.getByRole('button', { name: 'Import file' }).click();
  await rpage.getByText('Data received').waitFor({ timeout: 90_000 });
  const share = await sender.bridge.invoke('prepare_cimbar_payload', { masterPassword: MASTER, selectedIds: sent.map((e) => e.id), sharePassword: SHARE_PASSWORD });
  console.log(`share reply ${JSON.stringify(share).length} bytes, recording ${statSync(recording).size} bytes, received in ${((Date.now() - began) / 1000).toFixed(1)} s`);
  await rpage.getByLabel('Password Required').fill(SHARE_PASSWORD);
  await rpage.getByRole('button', { name: 'Import', exact: true }).click();

  const preview = rpage.getByRole('heading', { name: 'Import Preview' });
  await preview.waitFor();
  const rows = await rpage.locator('li[aria-label]').evaluateAll((items) => items.map((li) => li.getAttribute('aria-label')));
  assert.deepEqual(rows.sort(), sent.map((e) => `${e.website} · ${e.username}`).sort());
  await animationsDone(rpage);
  await screenshot(rpage, 'transfer-send-ui-preview');
  await rpage.getByRole('button', { name: 'Confirm Import' }).click();
  await preview.waitFor({ state: 'detached' });
  await rpage.getByRole('status').filter({ hasText: 'Import successful!' }).waitFor();
  const received = await receiver.bridge.invoke('load_passwords', { masterPassword: MASTER });
  assert.equal(storedText(received), storedText(sent));
  assert.deepEqual(receiving.problems, []);
  await receiving.context.close();
});
