// The receiving tab against scripted decoder workers: its panels in both languages,
// locking and closing (capture stops, the payload is dropped), the safe name of a received
// file, and the share password. The time-outs have their own file; the real decoder runs
// in the rig.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot, startWorld } from './harness/index.mjs';
import { logInThroughPage, openTransfer, openTransferReceiveTab } from './harness/screens.mjs';
import { liveTracks, receivingPage as openReceiving, reopenReceiveTab, useWorker } from './harness/receiving.mjs';

const MASTER = 'receiving side';
const SHARE_PASSWORD = 'tulip 42';
const FAKE_CAMERA = ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream'];
const NEEDS = ['setup_master_password', 'verify_master_password', 'get_settings', 'add_password', 'prepare_cimbar_payload', 'prepare_cimbar_import', 'analyze_import_data'];
const ZH = {
  login: { welcome: '欢迎回来', field: '主密码', unlock: '解锁保险库', vault: '保险库' },
  transfer: { dashboard: '操作面板', cardName: '二维码传输', card: '开始传输', receive: '接收' },
  tabs: { generate: '生成', receive: '接收' },
};

const world = await startWorld({ needs: NEEDS, browserArgs: FAKE_CAMERA });
let shareReply;
before(async () => {
  if (world.skip) return;
  await world.bridge.invoke('setup_master_password', { password: MASTER });
  const ids = [];
  for (const website of ['alpha.example', 'beta.example']) {
    const added = await world.bridge.invoke('add_password', { password: { website, username: 'ann', password: `pw-${website}` }, masterPassword: MASTER });
    ids.push(added.id);
  }
  shareReply = await world.bridge.invoke('prepare_cimbar_payload', { masterPassword: MASTER, selectedIds: ids, sharePassword: SHARE_PASSWORD });
});
after(async () => world.close());

const receivingPage = (options) => openReceiving(world, MASTER, options);

test('idle, receiving and received in both languages', { skip: world.skip }, async () => {
  for (const [language, texts, names] of [
    ['en', {}, { camera: 'Open camera', analyzing: 'Analyzing (frame', stop: 'Stop', received: 'Data received', password: 'Password Required' }],
    ['zh', ZH, { camera: '打开摄像头', analyzing: '正在分析 (帧', stop: '停止', received: '数据已接收', password: '需要密码' }],
  ]) {
    const storage = language === 'zh' ? { i18nextLng: 'zh-CN' } : undefined;
    const { page, context, problems } = await receivingPage({ worker: { ready: true, answer: 'progress', progress: 40 }, storage, texts });
    await page.getByRole('button', { name: names.camera }).waitFor();
    await screenshot(page, `transfer-decode-idle-${language}`);
    await page.getByRole('button', { name: names.camera }).click();
    await page.getByText(names.analyzing).waitFor();
    assert.equal(await page.getByRole('progressbar').getAttribute('aria-valuenow'), '40');
    await screenshot(page, `transfer-decode-receiving-${language}`);
    await page.getByRole('button', { name: names.stop }).click();

    await useWorker(context, { ready: true, answer: 'file', filename: 'vault-1.korvane', text: JSON.stringify(shareReply) });
    await reopenReceiveTab(page, texts.tabs);
    await page.getByRole('button', { name: names.camera }).click();
    await page.getByText(names.received).waitFor();
    await page.getByLabel(names.password).waitFor();
    await screenshot(page, `transfer-decode-received-${language}`);
    assert.deepEqual(problems, []);
    await context.close();
  }
});

test('closing the overlay stops the camera and drops a received payload', { skip: world.skip }, async () => {
  const file = { ready: true, answer: 'file', filename: 'vault-2.korvane', text: JSON.stringify(shareReply) };
  const { page, context, problems } = await receivingPage({ worker: file });
  await page.getByRole('button', { name: 'Open camera' }).click();
  await page.getByText('Data received').waitFor();
  await page.getByLabel('Password Required').fill(SHARE_PASSWORD);
  assert.equal(await liveTracks(page), 0, 'a complete file ends the capture');

  await page.getByRole('button', { name: 'Close' }).click();
  // The card's button shows only under the pointer, which the closing overlay left elsewhere.
  await openTransfer(page);
  await page.getByRole('button', { name: 'Open camera' }).waitFor();
  assert.equal(await page.getByText('Data received').count(), 0);
  assert.equal(await page.getByLabel('Password Required').count(), 0);

  await useWorker(context, { ready: true, answer: 'progress', progress: 10 });
  await reopenReceiveTab(page);
  await page.getByRole('button', { name: 'Open camera' }).click();
  await page.getByText('Analyzing (frame').waitFor();
  assert.equal(await liveTracks(page), 1);
  await page.getByRole('button', { name: 'Close' }).click();
  await page.waitForFunction(() => window.__streams.every((s) => s.getTracks().every((t) => t.readyState === 'ended')));
  assert.deepEqual(problems, []);
  await context.close();
});

test('locking stops the capture and forgets the payload', { skip: world.skip }, async () => {
  const file = { ready: true, answer: 'file', filename: 'vault-3.korvane', text: JSON.stringify(shareReply) };
  const { page, context, problems } = await receivingPage({ worker: file, clock: true });
  await page.getByRole('button', { name: 'Open camera' }).click();
  await page.getByText('Data received').waitFor();
  await page.getByLabel('Password Required').fill(SHARE_PASSWORD);

  const { settings } = await page.evaluate(() => window.api.getSettings());
  await page.clock.runFor(settings.autoLock.timeout + 1000);
  await logInThroughPage(page, MASTER);
  await openTransferReceiveTab(page);
  assert.equal(await page.getByText('Data received').count(), 0);
  assert.equal(await page.getByLabel('Password Required').count(), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a received file that is not a payload is saved under a safe base name', { skip: world.skip }, async () => {
  const { page, context, problems } = await receivingPage({ worker: { ready: false } });
  for (const [filename, saved] of [
    ['../../.evil/run.sh', 'run.sh'],
    ['', 'vault.korvane'],
  ]) {
    await useWorker(context, { ready: true, answer: 'file', filename, text: 'echo hello' });
    await reopenReceiveTab(page);
    const download = page.waitForEvent('download');
    await page.getByRole('button', { name: 'Open camera' }).click();
    assert.equal((await download).suggestedFilename(), saved);
    await page.getByText('Decoded successfully').first().waitFor();
    assert.equal(await page.getByText('Data received').count(), 0);
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test('a wrong share password keeps the payload for another try; blanks around it are dropped', { skip: world.skip }, async () => {
  const file = { ready: true, answer: 'file', filename: 'vault-4.korvane', text: JSON.stringify(shareReply) };
  const { page, context, problems } = await receivingPage({ worker: file });
  await page.getByRole('button', { name: 'Open camera' }).click();
  await page.getByText('Data received').waitFor();
  await page.getByText('vault-4.korvane').waitFor();

  await page.getByLabel('Password Required').fill('not it');
  await page.getByLabel('Password Required').press('Enter');
  await page.getByRole('alert').getByText('The share password is incorrect or the data is damaged').waitFor();
  await page.getByText('Data received').waitFor();

  const mark = (await world.bridge.calls()).length;
  await page.getByLabel('Password Required').fill(`  ${SHARE_PASSWORD} `);
  await page.getByRole('button', { name: 'Import', exact: true }).click();
  await page.getByText('Decrypted').first().waitFor();
  await page.getByRole('heading', { name: 'Import Preview' }).waitFor();
  const calls = (await world.bridge.calls()).slice(mark);
  const unpack = calls.find((c) => c.cmd === 'prepare_cimbar_import');
  assert.equal(unpack.args.sharePassword, SHARE_PASSWORD);
  assert.equal(unpack.args.sharePasswordSet, true);
  const analysis = calls.find((c) => c.cmd === 'analyze_import_data');
  assert.deepEqual(analysis.args.passwords.map((e) => e.website), ['alpha.example', 'beta.example'], 'the unpacked entries go to the analysis');

  // A preview closed without confirming imported nothing, and the page says so.
  await page.getByRole('dialog', { name: 'Import Preview' }).getByRole('button', { name: 'Cancel' }).click();
  await page.getByText('Import cancelled, nothing was written').waitFor();
  assert.equal(await page.getByText('Import successful!').count(), 0);
  assert.equal((await world.bridge.calls()).slice(mark).filter((c) => c.cmd === 'process_import_with_resolution').length, 0);
  assert.deepEqual(problems, []);
  await context.close();
});
