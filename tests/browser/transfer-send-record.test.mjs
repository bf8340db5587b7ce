// Recording the barcode: each format goes through the save dialog into a file of its kind.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { BARCODE_FLAGS, openPage, startWorld } from './harness/index.mjs';
import { logInThroughPage, openTransfer } from './harness/screens.mjs';
import { COUNT_RECORDED, eventually, seedEntries } from './harness/transfer.mjs';

const PASSWORD = 'record pw';
const NEEDS = ['check_setup_status', 'setup_master_password', 'verify_master_password', 'add_password', 'prepare_cimbar_payload'];
const world = await startWorld({ needs: NEEDS, browserArgs: BARCODE_FLAGS });

before(async () => {
  if (world.skip) return;
  await world.bridge.invoke('setup_master_password', { password: PASSWORD });
  await seedEntries(world.bridge, PASSWORD, [
    { title: 'GitHub', website: 'github.com', username: 'alice', password: 'gh-secret' },
    { title: 'Mail', website: 'mail.example', username: 'bob', password: 'mail-secret' },
  ]);
});
after(async () => world.close());

const ascii = (bytes, from, to) => Buffer.from(bytes.subarray(from, to)).toString('latin1');
const SIGNATURES = {
  webm: (b) => b.readUInt32BE(0) === 0x1a45dfa3,
  mp4: (b) => ascii(b, 4, 8) === 'ftyp',
  gif: (b) => ascii(b, 0, 6) === 'GIF89a',
  webp: (b) => ascii(b, 0, 4) === 'RIFF' && ascii(b, 8, 12) === 'WEBP',
};

const saveDialogs = async () => (await world.bridge.calls()).filter((c) => c.cmd === 'plugin:dialog|save').map((c) => c.args.options ?? c.args);

// A logged-in page with the transfer overlay open and its barcode drawn.
async function openBarcode() {
  const opened = await openPage(world.browser, world.bridge, { initScripts: [COUNT_RECORDED] });
  await logInThroughPage(opened.page, PASSWORD);
  await openTransfer(opened.page);
  const view = opened.page.getByRole('img', { name: 'Transfer barcode' });
  await view.waitFor({ state: 'visible' });
  return { ...opened, view };
}

test('every recording format is saved where the dialog says, as a file of its kind', { skip: world.skip }, async () => {
  const { page, context, problems, view } = await openBarcode();
  await page.getByRole('status').getByText('Transfer Ready (2 items)').waitFor();
  const mp4Recordable = await page.evaluate(() => ['video/mp4;codecs=avc1', 'video/mp4'].some((t) => MediaRecorder.isTypeSupported(t)));

  const cases = [
    { format: 'webm', stop: 'WEBM', extension: 'webm', filter: { name: 'WEBM', extensions: ['webm'] } },
    mp4Recordable
      ? { format: 'mp4', stop: 'MP4', extension: 'mp4', filter: { name: 'MP4', extensions: ['mp4'] } }
      : { format: 'mp4', stop: 'MP4', extension: 'webm', filter: { name: 'MP4', extensions: ['webm'] } },
    { format: 'gif', stop: 'GIF', extension: 'gif', filter: { name: 'GIF', extensions: ['gif'] } },
    { format: 'webp', extension: 'webp', filter: { name: 'WebP Image', extensions: ['webp'] } },
  ];
  for (const { format, stop, extension, filter } of cases) {
    const target = join(world.home.root, `recording-${format}.${extension}`);
    await world.bridge.answerDialog('save', target);
    await view.hover();
    await page.getByRole('combobox', { name: 'Recording format' }).selectOption(format);
    if (stop) {
      await page.evaluate(() => (window.__recordedBytes = 0));
      await page.getByRole('button', { name: 'Record' }).click();
      const bar = page.getByRole('progressbar', { name: 'Recording' });
      await eventually(async () => Number(await bar.getAttribute('aria-valuenow')) >= 1, { what: `a second of ${format}` });
      if (format !== 'gif') await eventually(() => page.evaluate(() => window.__recordedBytes > 0), { what: `${format} data from the recorder`, timeout: 60000 });
      // Past the target length the stop button reads "Done" instead of the format.
      await page.getByRole('button', { name: stop, exact: true }).or(page.getByRole('button', { name: 'Done', exact: true })).click();
    } else {
      await page.getByRole('button', { name: 'Snapshot' }).click();
    }
    await eventually(() => existsSync(target), { what: `the ${format} file`, timeout: 60000 });
    const dialog = (await saveDialogs()).at(-1);
    assert.deepEqual(dialog.filters, [filter], format);
    assert.equal(dialog.defaultPath, `cimbar-bu.${extension}`);
    const bytes = await eventually(() => {
      const b = readFileSync(target);
      return b.length > 12 && b;
    }, { what: `${format} bytes in the file` });
    assert.ok(SIGNATURES[extension](bytes), `${format} starts with the ${extension} signature: ${bytes.subarray(0, 16).toString('hex')}`);
    await page.getByRole('button', { name: 'Record' }).or(page.getByRole('button', { name: 'Snapshot' })).waitFor({ state: 'attached' });
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test('a cancelled save dialog writes nothing and the controls come back', { skip: world.skip }, async () => {
  const { page, context, view } = await openBarcode();
  const writesBefore = (await world.bridge.calls()).filter((c) => c.cmd === 'plugin:fs|write_file').length;
  const dialogsBefore = (await saveDialogs()).length;
  await world.bridge.answerDialog('save', null);
  await view.hover();
  await page.getByRole('combobox', { name: 'Recording format' }).selectOption('webp');
  await page.getByRole('button', { name: 'Snapshot' }).click();
  await eventually(async () => (await saveDialogs()).length > dialogsBefore && (await page.getByRole('button', { name: 'Snapshot' }).count()) === 1, { what: 'the controls' });
  assert.equal((await world.bridge.calls()).filter((c) => c.cmd === 'plugin:fs|write_file').length, writesBefore);
  await context.close();
});

test('closing the overlay abandons a running recording unsaved', { skip: world.skip }, async () => {
  const { page, context, view } = await openBarcode();
  const dialogsBefore = (await saveDialogs()).length;
  await view.hover();
  await page.getByRole('combobox', { name: 'Recording format' }).selectOption('webm');
  await page.getByRole('button', { name: 'Record' }).click();
  await page.getByRole('progressbar', { name: 'Recording' }).waitFor();
  await page.getByRole('button', { name: 'Close' }).click();
  await openTransfer(page);
  await view.waitFor({ state: 'visible' });
  await view.hover();
  await page.getByRole('button', { name: 'Record' }).waitFor();
  assert.equal(await page.getByRole('progressbar', { name: 'Recording' }).count(), 0);
  assert.equal((await saveDialogs()).length, dialogsBefore, 'no save dialog for an abandoned recording');
  await context.close();
});
