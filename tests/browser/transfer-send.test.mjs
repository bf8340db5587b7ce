// The sending side of the barcode transfer: the generate tab's choices reach the codec,
// the encrypted default, density, frame rate and zoom, hidden drawing and the lock.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { BARCODE_FLAGS, openPage, screenshot, startWorld } from './harness/index.mjs';
import { logInThroughPage, openTransfer } from './harness/screens.mjs';
import { eventually, framesDuring, receiveFromBarcode, seedEntries } from './harness/transfer.mjs';

const PASSWORD = 'send pw';
const NEEDS = ['check_setup_status', 'setup_master_password', 'verify_master_password', 'add_password', 'add_group', 'prepare_cimbar_payload', 'prepare_cimbar_import'];
const world = await startWorld({ needs: NEEDS, browserArgs: BARCODE_FLAGS });
let stored = [];

before(async () => {
  if (world.skip) return;
  await world.bridge.invoke('setup_master_password', { password: PASSWORD });
  const group = await world.bridge.invoke('add_group', { name: 'Work', color: '#3b82f6', icon: 'Business/briefcase-fill', iconColor: '#ffffff', masterPassword: PASSWORD });
  stored = await seedEntries(world.bridge, PASSWORD, [
    { title: 'GitHub', website: 'github.com', username: 'alice', password: 'gh-secret', groupId: group.id },
    { title: 'Mail', website: 'mail.example', username: 'bob', password: 'mail-secret' },
    { website: 'router.local', password: 'router-secret' },
  ]);
});
after(async () => world.close());

const payloadCalls = async () => (await world.bridge.calls()).filter((c) => c.cmd === 'prepare_cimbar_payload');

async function openSender(options) {
  const opened = await openPage(world.browser, world.bridge, options);
  await logInThroughPage(opened.page, PASSWORD);
  await openTransfer(opened.page);
  return opened;
}

const barcode = (page) => page.getByRole('img', { name: 'Transfer barcode' });
// Colour values above black in the engine's drawing canvas.
const litEnginePixels = (page) =>
  page.evaluate(() => {
    const source = document.getElementById('canvas');
    const copy = document.createElement('canvas');
    copy.width = source.width;
    copy.height = source.height;
    const context = copy.getContext('2d');
    context.drawImage(source, 0, 0);
    return context.getImageData(0, 0, copy.width, copy.height).data.filter((v, i) => i % 4 !== 3 && v > 0).length;
  });
const canvasSize = (page) => barcode(page).evaluate((c) => [c.width, c.height]);

test('the chosen entries travel in the barcode, encrypted under the generated password', { skip: world.skip }, async (t) => {
  const { page, context, problems } = await openSender();
  const field = page.getByLabel('Share password');
  await eventually(async () => (await field.inputValue()).length === 12, { what: 'the generated share password' });
  assert.equal(await field.getAttribute('readonly'), '', 'the generated password is not typed over');
  const sharePassword = await field.inputValue();

  await page.getByRole('checkbox', { name: /Mail/ }).uncheck();
  await page.getByRole('status').getByText('Transfer Ready (2 items)').waitFor();
  assert.equal(await page.getByRole('alert').count(), 0, 'no warning for an encrypted payload');
  await screenshot(page, 'transfer-send-generate-en');

  const received = await receiveFromBarcode(page);
  t.diagnostic(`a ${received.text.length}-byte payload decoded from ${received.frames} distinct frames`);
  assert.match(received.filename, /^vault-\d+\.korvane$/);
  assert.ok(received.frames >= 1, 'a two-entry payload fits in one picture of 2 KiB');
  const reply = JSON.parse(received.text);
  assert.deepEqual(Object.keys(reply), ['encrypted', 'meta', 'success']);
  assert.deepEqual(reply.meta, { count: 2, sharePasswordSet: true });
  assert.equal(received.text, JSON.stringify(reply), 'compact JSON, as the host replied');

  const opened = await world.bridge.invoke('prepare_cimbar_import', { data: reply.encrypted, sharePasswordSet: true, sharePassword, masterPassword: PASSWORD });
  const byId = new Map(stored.map((e) => [e.id, e]));
  assert.deepEqual(opened.passwords.map((e) => e.id).sort(), [stored[0].id, stored[2].id].sort());
  for (const entry of opened.passwords) assert.equal(entry.password, byId.get(entry.id).password);
  assert.deepEqual(problems, []);
  await context.close();
});

test('security modes decide the share password, and an unencrypted payload is flagged', { skip: world.skip }, async () => {
  const { page, context } = await openSender();
  await page.getByRole('status').getByText('Transfer Ready (3 items)').waitFor();

  await page.getByRole('button', { name: 'Custom password' }).click();
  await page.getByLabel('Share password').fill('typed secret');
  await eventually(async () => (await payloadCalls()).at(-1).args.sharePassword === 'typed secret', { what: 'a build with the typed password' });
  await page.getByRole('status').getByText('Transfer Ready (3 items)').waitFor();
  assert.equal(await page.getByRole('alert').count(), 0);

  const before = (await payloadCalls()).length;
  await page.getByRole('button', { name: 'No encryption' }).click();
  await page.getByRole('alert').getByText(/not encrypted/).waitFor();
  assert.equal(await page.getByLabel('Share password').count(), 0, 'the field is hidden');
  const sent = (await payloadCalls()).slice(before);
  assert.equal(sent.length, 1);
  assert.ok(!sent[0].args.sharePassword, 'the text left in the hidden field is not used');

  await page.getByRole('button', { name: 'Custom password' }).click();
  assert.equal(await page.getByLabel('Share password').inputValue(), 'typed secret', 'the text stays across modes');
  await context.close();
});

test('choosing entries: one request for a burst of clicks, none chosen removes the barcode', { skip: world.skip }, async () => {
  const { page, context } = await openSender();
  await page.getByRole('status').getByText('Transfer Ready (3 items)').waitFor();
  await barcode(page).waitFor({ state: 'visible' });

  const before = (await payloadCalls()).length;
  // The three clicks in one task of the page, so the choice's pause before it asks the host
  // cannot end between them on a loaded machine.
  const boxes = await Promise.all([/GitHub/, /Mail/, /router\.local/].map((name) => page.getByRole('checkbox', { name }).elementHandle()));
  await page.evaluate((elements) => elements.forEach((element) => element.click()), boxes);
  await page.getByRole('status').getByText('Select at least one entry').waitFor();
  await barcode(page).waitFor({ state: 'hidden' });
  assert.equal((await payloadCalls()).length, before, 'an empty choice asks the host nothing');

  await page.getByRole('button', { name: 'Select all' }).click();
  await page.getByRole('status').getByText('Transfer Ready (3 items)').waitFor();
  assert.equal((await payloadCalls()).length, before + 1);
  assert.deepEqual((await payloadCalls()).at(-1).args.selectedIds, stored.map((e) => e.id));

  await page.getByRole('searchbox', { name: 'Search entries' }).fill('ALI');
  assert.equal(await page.getByRole('checkbox').count(), 1, 'the search lists only matching entries');
  await page.getByRole('button', { name: 'Deselect all' }).waitFor();
  await page.getByRole('button', { name: /Work/ }).click();
  assert.equal(await page.getByRole('checkbox').count(), 0, 'a folded group lists nothing');
  await context.close();
});

test('density, frame rate and zoom change what is drawn', { skip: world.skip }, async () => {
  const { page, context } = await openSender();
  await page.getByRole('status').getByText('Transfer Ready (3 items)').waitFor();
  await barcode(page).waitFor({ state: 'visible' });

  const rasters = [
    ['B', [600, 600]],
    ['BM', [580, 410]],
    ['4C', [616, 616]],
    ['BU', [636, 552]],
  ];
  for (const [mode, size] of rasters) {
    await page.getByRole('button', { name: mode, exact: true }).click();
    await eventually(async () => JSON.stringify(await canvasSize(page)) === JSON.stringify(size), { what: `the ${mode} raster` });
    assert.equal(await page.evaluate(() => localStorage.getItem('cimbar_densityMode')), mode.toLowerCase());
  }

  const slider = page.getByRole('slider', { name: 'Frame rate' });
  await slider.fill('1');
  const slow = await framesDuring(page, 1500);
  await slider.fill('30');
  const fast = await framesDuring(page, 1500);
  assert.ok(slow <= 3, `1 fps drew ${slow} frames in 1.5 s`);
  assert.ok(fast >= 10, `30 fps drew ${fast} frames in 1.5 s`);
  assert.equal(await page.evaluate(() => localStorage.getItem('cimbar_fps')), '30');

  await page.getByRole('button', { name: 'Zoom' }).click();
  const zoom = page.getByRole('dialog', { name: 'Zoom' });
  const zoomed = zoom.getByRole('img', { name: 'Transfer barcode' });
  await zoomed.waitFor({ state: 'visible' });
  assert.deepEqual(await zoomed.evaluate((c) => [c.width, c.height]), [636, 552]);
  const box = await zoomed.boundingBox();
  assert.ok(box.width > 600, 'the zoomed barcode fills the window');
  await zoom.getByRole('button', { name: 'Close' }).click();
  await zoom.waitFor({ state: 'detached' });
  await context.close();
});

test('the drawing canvas never shows and the frame loop rests while the overlay is closed', { skip: world.skip }, async () => {
  const { page, context } = await openSender();
  await page.getByRole('status').getByText('Transfer Ready (3 items)').waitFor();
  await barcode(page).waitFor({ state: 'visible' });
  const engineCanvas = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const style = getComputedStyle(c);
    const r = c.getBoundingClientRect();
    return { visibility: style.visibility, pointer: style.pointerEvents, hit: document.elementFromPoint(r.x + 10, r.y + 10) === c };
  });
  assert.deepEqual(engineCanvas, { visibility: 'hidden', pointer: 'none', hit: false });
  assert.ok((await framesDuring(page, 600)) > 0, 'the loop runs while the barcode shows');

  await page.getByRole('button', { name: 'Close' }).click();
  await page.getByRole('heading', { name: 'Barcode Transfer' }).waitFor({ state: 'hidden' }).catch(() => {});
  assert.equal(await framesDuring(page, 800), 0, 'no frame is drawn behind the closed overlay');

  await openTransfer(page);
  await barcode(page).waitFor({ state: 'visible' });
  assert.ok((await framesDuring(page, 600)) > 0, 'the loop resumes');
  await context.close();
});

test('locking drops the payload, also from the drawing canvas', { skip: world.skip }, async () => {
  const { page, context } = await openSender();
  await page.getByRole('status').getByText('Transfer Ready (3 items)').waitFor();
  await barcode(page).waitFor({ state: 'visible' });
  await page.getByRole('button', { name: 'Close' }).click();
  assert.ok((await litEnginePixels(page)) > 0, 'closing keeps the barcode for reopening');
  await page.getByRole('button', { name: 'Logout' }).click();
  await page.getByRole('heading', { name: 'Welcome Back' }).waitFor();
  assert.equal(await page.getByRole('heading', { name: 'Barcode Transfer' }).count(), 0);
  assert.equal(await litEnginePixels(page), 0, 'the drawing canvas holds no frame of the dropped payload');
  await context.close();
});

test('a file the codec refuses puts the barcode in its error state, never a stale one', { skip: world.skip }, async () => {
  // Over the codec's 512 KiB file limit even after compression: random text does not shrink.
  const noise = Array.from({ length: 6 }, () => {
    const bytes = new Uint8Array(120_000);
    for (let i = 0; i < bytes.length; i += 65536) crypto.getRandomValues(bytes.subarray(i, i + 65536));
    return Buffer.from(bytes).toString('base64');
  });
  await world.bridge.invoke('verify_master_password', { password: PASSWORD });
  const large = await seedEntries(
    world.bridge,
    PASSWORD,
    noise.map((notes, i) => ({ title: `Bulk ${i}`, website: `bulk${i}.example`, password: 'x', notes })),
  );
  try {
    const { page, context } = await openSender();
    const failed = page.getByRole('img', { name: 'The barcode could not be drawn' });
    await page.getByRole('button', { name: 'No encryption' }).click();
    await page.getByRole('status').getByText('Transfer Ready (9 items)').waitFor({ timeout: 30000 });
    await failed.waitFor();
    assert.equal(await barcode(page).isVisible(), false);

    for (const entry of large) await page.getByRole('checkbox', { name: new RegExp(entry.title) }).uncheck();
    await page.getByRole('status').getByText('Transfer Ready (3 items)').waitFor({ timeout: 30000 });
    await barcode(page).waitFor({ state: 'visible' });
    assert.equal(await failed.count(), 0, 'the next payload is drawn again');

    for (const entry of large) await page.getByRole('checkbox', { name: new RegExp(entry.title) }).check();
    await failed.waitFor({ timeout: 30000 });
    assert.equal(await barcode(page).isVisible(), false, 'the earlier barcode is not shown as ready');
    await context.close();
  } finally {
    await world.bridge.invoke('verify_master_password', { password: PASSWORD });
    for (const entry of large) await world.bridge.invoke('delete_password', { id: entry.id, masterPassword: PASSWORD });
  }
});

test('the generate tab in Chinese', { skip: world.skip }, async () => {
  const { page, context } = await openPage(world.browser, world.bridge, { locale: 'zh-CN' });
  await logInThroughPage(page, PASSWORD, { welcome: '欢迎回来', field: '主密码', unlock: '解锁保险库', vault: '保险库' });
  await openTransfer(page, { dashboard: '操作面板', cardName: '二维码传输', card: '开始传输' });
  await page.getByRole('status').getByText('传输就绪 (3 项)').waitFor();
  await barcode(page).or(page.getByRole('img', { name: '传输二维码' })).waitFor({ state: 'visible' });
  assert.equal(await page.getByRole('button', { name: '自动生成密码', pressed: true }).count(), 1);
  await screenshot(page, 'transfer-send-generate-zh');
  await context.close();
});
