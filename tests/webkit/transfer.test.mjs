// The barcode transfer in the real window: the barcode drawn for sending, the recorder
// WebKitGTK offers, and WebKit's mock camera in the receiving view until closing and locking
// stop it.
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { windowForFile } from './harness/index.mjs';
import { animationsDone, logInThroughPage, openTransfer, openTransferReceiveTab } from '../browser/harness/screens.mjs';
import { eventually, seedEntries } from '../browser/harness/transfer.mjs';

const PASSWORD = 'webkit transfer';
const world = await windowForFile({ mockCapture: true });
const { page, bridge } = world;

// Keeps the camera streams the page opens (it asks for them only on a click).
// Also counts the frames the page hands to the decoder worker.
const watchStreams = () =>
  page.evaluate(() => {
    window.__framesSent = 0;
    const send = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (msg, ...rest) {
      if (msg && msg.type === 'decode_frame') window.__framesSent += 1;
      return send.call(this, msg, ...rest);
    };
    window.__streams = [];
    const media = navigator.mediaDevices;
    const getUserMedia = media.getUserMedia.bind(media);
    media.getUserMedia = async (c) => {
      const s = await getUserMedia(c);
      window.__streams.push(s);
      return s;
    };
  });
const liveTracks = () => page.evaluate(() => window.__streams.flatMap((s) => s.getTracks()).filter((t) => t.readyState === 'live').length);
const cameraShowsFrames = () =>
  eventually(() => page.evaluate(() => [...document.querySelectorAll('video')].some((v) => v.videoWidth > 0 && v.currentTime > 0.5)), { what: 'camera frames in the view', timeout: 30000 });

before(async () => {
  await bridge.invoke('setup_master_password', { password: PASSWORD });
  await seedEntries(bridge, PASSWORD, [
    { title: 'GitHub', website: 'github.com', username: 'alice', password: 'gh-secret' },
    { title: 'Mail', website: 'mail.example', username: 'bob', password: 'mail-secret' },
  ]);
  await world.reload();
  await logInThroughPage(page, PASSWORD);
});

test('the barcode is drawn for sending, and the recorder WebKitGTK offers records MP4 only', async () => {
  await openTransfer(page);
  await page.getByRole('status').getByText('Transfer Ready (2 items)').waitFor({ timeout: 60000 });
  await page.getByRole('img', { name: 'Transfer barcode' }).waitFor();
  const recordable = await page.evaluate(() => ({ mp4: MediaRecorder.isTypeSupported('video/mp4'), webm: MediaRecorder.isTypeSupported('video/webm') }));
  // The page's WebM choice falls back to MP4 and names the file .mp4 (sendRules).
  assert.deepEqual(recordable, { mp4: true, webm: false });
  assert.deepEqual(await world.problems(), []);
});


// WebKit's recorder needs the autovideoflip element the window brings along on GStreamer
// 1.22 (framework/gst/); without it every recording came back empty.
test('an MP4 recording is saved where the dialog says, holding H.264 pictures of the barcode', async () => {
  const mp4Path = world.file('recording.mp4');
  await bridge.answerDialog('save', mp4Path);
  await page.getByRole('img', { name: 'Transfer barcode' }).hover();
  await page.getByRole('combobox', { name: 'Recording format' }).selectOption('mp4');
  await page.getByRole('button', { name: 'Record', exact: true }).click();
  await page.getByRole('progressbar', { name: 'Recording' }).waitFor();
  await new Promise((r) => setTimeout(r, 3000));
  await page.getByRole('button', { name: 'MP4', exact: true }).click();
  const bytes = await eventually(() => existsSync(mp4Path) && readFileSync(mp4Path).length > 1000 && readFileSync(mp4Path), { what: 'the MP4 file', timeout: 60000 });
  assert.equal(bytes.subarray(4, 8).toString('latin1'), 'ftyp');
  const dialog = (await bridge.dialogs()).filter((d) => d.kind === 'save').at(-1).args;
  assert.deepEqual(dialog.filters, [{ name: 'MP4', extensions: ['mp4'] }]);
  assert.match(dialog.defaultPath, /^cimbar-\w+\.mp4$/);
  // H.264 pictures of the barcode's size: the avc1 sample entry names the picture size
  // 24 bytes after its type (reserved bytes, data reference, pre-defined fields).
  const entry = bytes.indexOf('avc1', bytes.indexOf('moov'), 'latin1');
  assert.ok(entry > 0, 'an H.264 track');
  const size = [bytes.readUInt16BE(entry + 28), bytes.readUInt16BE(entry + 30)];
  const canvas = await page.evaluate(() => {
    const c = document.querySelector('canvas[aria-label="Transfer barcode"]');
    return [c.width, c.height];
  });
  assert.deepEqual(size, canvas);
  assert.ok(bytes.indexOf('mdat', 0, 'latin1') > 0, 'encoded pictures');
  assert.deepEqual(await world.problems(), []);
});

const gifPath = world.file('recording.gif');

test('a GIF recording is saved where the dialog says, as a GIF', async () => {
  await bridge.answerDialog('save', gifPath);
  await page.getByRole('img', { name: 'Transfer barcode' }).hover();
  await page.getByRole('combobox', { name: 'Recording format' }).selectOption('gif');
  await page.getByRole('button', { name: 'Record', exact: true }).click();
  await page.getByRole('button', { name: 'Done', exact: true }).click({ timeout: 90000 });
  const bytes = await eventually(() => existsSync(gifPath) && readFileSync(gifPath).length > 12 && readFileSync(gifPath), { what: 'the GIF file', timeout: 180000 });
  assert.equal(bytes.subarray(0, 6).toString('latin1'), 'GIF89a');
  const dialog = (await bridge.dialogs()).filter((d) => d.kind === 'save').at(-1).args;
  assert.deepEqual(dialog.filters, [{ name: 'GIF', extensions: ['gif'] }]);
  assert.match(dialog.defaultPath, /^cimbar-\w+\.gif$/);
  assert.deepEqual(await world.problems(), []);
});

// The receiving view reads a GIF frame by frame itself: WebKit draws only the first frame of
// an animated image that is not on screen, and has no ImageDecoder.
test('the GIF recording read back from its file opens the import preview', async () => {
  const sharePassword = await page.getByLabel('Share password').inputValue();
  assert.ok(sharePassword, 'the sending tab made a share password');
  await page.getByRole('tab', { name: 'Receive' }).click();
  await bridge.answerDialog('open', gifPath);
  await page.getByRole('button', { name: 'Import file' }).click();
  await page.getByText('Data received').waitFor({ timeout: 240000 });
  await page.getByLabel('Password Required').fill(sharePassword);
  await page.getByRole('button', { name: 'Import', exact: true }).click();
  const preview = page.getByRole('dialog', { name: 'Import Preview' });
  await preview.waitFor({ timeout: 60000 });
  await preview.getByText('github.com').first().waitFor();
  await animationsDone(page);
  await world.screenshot('gif-received-preview');
  await preview.getByRole('button', { name: 'Cancel' }).click();
  await page.getByText('Import cancelled, nothing was written').waitFor();
  assert.deepEqual(await world.problems(), []);
});

test('the mock camera shows frames in the receiving view and stops when the overlay closes', async () => {
  await page.getByRole('button', { name: 'Close' }).click();
  await openTransferReceiveTab(page);
  await watchStreams();
  await page.getByRole('button', { name: 'Open camera' }).click();
  await cameraShowsFrames();
  // Each frame waits for the worker's answer before the next goes: frames passing show the
  // WebAssembly decoder answering in JavaScriptCore.
  await eventually(() => page.evaluate(() => window.__framesSent > 5), { what: 'camera frames at the decoder', timeout: 30000 });
  assert.equal(await liveTracks(), 1);
  await world.screenshot('camera-live');

  await page.getByRole('button', { name: 'Close' }).click();
  await eventually(async () => (await liveTracks()) === 0, { what: 'the camera to stop' });
  assert.deepEqual(await world.problems(), []);
});

test('the auto-lock closes the overlay and stops the camera', async () => {
  const { settings } = await bridge.invoke('get_settings');
  await bridge.invoke('update_setting', { key: 'autoLock', value: { ...settings.autoLock, enabled: true, timeout: 8000 } });
  await world.reload();
  await logInThroughPage(page, PASSWORD);
  await openTransferReceiveTab(page);
  await watchStreams();
  await page.getByRole('button', { name: 'Open camera' }).click();
  await cameraShowsFrames();
  assert.equal(await liveTracks(), 1);
  // No input from here on: the real timer of the window locks the vault.
  await page.getByRole('heading', { name: 'Welcome Back' }).waitFor({ timeout: 60000 });
  await eventually(async () => (await liveTracks()) === 0, { what: 'the camera to stop on lock' });
  assert.equal(await page.getByRole('heading', { name: 'Barcode Transfer' }).count(), 0);
  assert.deepEqual(await world.problems(), []);
});
