// The whole road between two installations: a sending vault's 100 entries become barcode
// frames, recorded as a WebM file and filmed as a camera video; a second installation
// decodes both, unpacks them with the share password and imports them through the preview.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser, openPage, screenshot, startWorld } from './harness/index.mjs';
import { logInThroughPage, openTransferReceiveTab } from './harness/screens.mjs';
import { writeCameraY4m } from './harness/cameraVideo.mjs';

const MASTER = 'rig master';
const SHARE_PASSWORD = 'rig share 7';
const ENTRY_COUNT = 100;
const FPS = 12;
// Fewer frames than one systematic pass (3 frames of 16 packets for this payload).
const SHORT_FRAMES = 1;
const CAMERA_PASSES = 2;
// Enough passes that a receiver slowed by a busy machine still sees every frame it needs
// before the video ends.
const RECORDED_PASSES = 5;
const NEEDS = ['setup_master_password', 'load_passwords', 'prepare_cimbar_payload', 'prepare_cimbar_import', 'analyze_import_data', 'process_import_with_resolution'];
const WEBGL = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'];

const sender = await startWorld({ needs: NEEDS, browserArgs: WEBGL });
let receiver = null;
let cameraBrowser = null;
after(async () => {
  await cameraBrowser?.close();
  await receiver?.close();
  await sender.close();
});

function entry(i) {
  return {
    website: `site-${i}.example.org`,
    username: i % 7 === 0 ? `用户${i}` : `user${i}@example.org`,
    password: `p@ss "${i}" \\ ${'x'.repeat(i % 13)}`,
    notes: i % 5 === 0 ? `line one\nline "two", ${i}\n笔记` : '',
    type: 'password',
  };
}

// The stored entries as text, in id order: equal texts mean byte-equal entries.
const storedText = (list) => JSON.stringify([...list].sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0)));

// Drives the codec's encoder in the sending page: the frames of `passes` systematic passes,
// recorded from the canvas as WebM at FPS; those of the first CAMERA_PASSES passes are also
// copied out as RGBA (the fake camera loops them). A second recording holds only the first
// SHORT_FRAMES frames, too few for the file.
async function renderFrames(page, payloadText, filename, passes) {
  return page.evaluate(
    async ({ payloadText, filename, passes, fps, shortFrames, cameraPasses }) => {
      const canvas = document.createElement('canvas');
      canvas.width = 488;
      canvas.height = 488;
      document.body.appendChild(canvas);
      canvas.getContext('webgl', { preserveDrawingBuffer: true, alpha: false });
      await new Promise((resolve, reject) => {
        window.Module = {
          canvas,
          locateFile: (p) => (p.endsWith('.wasm') ? '/wasm/cimbar.wasm' : '/wasm/' + p),
          onRuntimeInitialized: resolve,
        };
        const script = document.createElement('script');
        script.src = '/wasm/cimbar.js';
        script.onerror = () => reject(new Error('codec script failed'));
        document.head.appendChild(script);
      });
      const M = window.Module;
      M._cimbare_configure(66, -1);
      const name = new TextEncoder().encode(filename);
      const namePtr = M._malloc(name.length);
      M.HEAPU8.set(name, namePtr);
      if (M._cimbare_init_encode(namePtr, name.length, -1) < 0) throw new Error('init_encode failed');
      M._free(namePtr);
      const bytes = new TextEncoder().encode(payloadText);
      const chunk = M._cimbare_encode_bufsize();
      const buf = M._malloc(chunk);
      for (let at = 0; at < bytes.length; at += chunk) {
        const slice = bytes.subarray(at, at + chunk);
        M.HEAPU8.set(slice, buf);
        if (M._cimbare_encode(buf, slice.length) < 0) throw new Error('encode failed');
      }
      const pass = M._cimbare_encode(buf, 0);
      M._free(buf);
      if (pass < 1) throw new Error('finishing the file failed');

      const stream = canvas.captureStream(0);
      const [track] = stream.getVideoTracks();
      const record = () => {
        const recorder = new MediaRecorder(stream, { mimeType: 'video/webm;codecs=vp8', videoBitsPerSecond: 8_000_000 });
        const chunks = [];
        recorder.ondataavailable = (e) => e.data.size && chunks.push(e.data);
        const stopped = new Promise((resolve) => (recorder.onstop = resolve));
        recorder.start();
        return async () => {
          // On a busy machine the encoder lags the frames it was handed; stopping before it
          // produced anything leaves an empty file, so wait for its first data.
          const end = Date.now() + 60_000;
          while (!chunks.length) {
            if (Date.now() > end) throw new Error('the recorder produced no data');
            recorder.requestData();
            await new Promise((r) => setTimeout(r, 200));
          }
          recorder.stop();
          await stopped;
          return new Uint8Array(await new Blob(chunks).arrayBuffer());
        };
      };
      const finishWhole = record();
      const finishShort = record();
      let short = null;
      const copy = document.createElement('canvas');
      const ctx = copy.getContext('2d', { willReadFrequently: true });
      const frames = [];
      const toBase64 = (u8) => {
        let s = '';
        for (let i = 0; i < u8.length; i += 0x8000) s += String.fromCharCode(...u8.subarray(i, i + 0x8000));
        return btoa(s);
      };
      for (let i = 0; i < pass * passes; i += 1) {
        if (M._cimbare_render() !== 0) throw new Error('render failed');
        track.requestFrame();
        if (i < pass * cameraPasses) {
          copy.width = canvas.width;
          copy.height = canvas.height;
          ctx.drawImage(canvas, 0, 0);
          frames.push({ width: copy.width, height: copy.height, rgba: toBase64(ctx.getImageData(0, 0, copy.width, copy.height).data) });
        }
        M._cimbare_next_frame();
        await new Promise((r) => setTimeout(r, 1000 / fps));
        if (i + 1 === shortFrames) short = await finishShort();
      }
      const webm = await finishWhole();
      return { pass, frames, webm: toBase64(webm), shortWebm: toBase64(short) };
    },
    { payloadText, filename, passes, fps: FPS, shortFrames: SHORT_FRAMES, cameraPasses: CAMERA_PASSES },
  );
}

// Counts the frames the page hands to the decoder worker.
const COUNT_FRAMES = `(() => {
  const send = Worker.prototype.postMessage;
  window.__framesSent = 0;
  Worker.prototype.postMessage = function (msg, ...rest) {
    if (msg && msg.type === 'decode_frame') window.__framesSent += 1;
    return send.call(this, msg, ...rest);
  };
})();`;

// Receives `filename` through the decode tab with `start`, unpacks it with the share password and
// confirms the preview. Returns the frames sent and the seconds until the payload arrived.
async function receive(page, filename, start) {
  await page.evaluate(() => (window.__framesSent = 0));
  const began = Date.now();
  await start();
  await page.getByText('Data received').waitFor({ timeout: 90_000 });
  const seconds = (Date.now() - began) / 1000;
  const frames = await page.evaluate(() => window.__framesSent);
  await page.getByText(filename).waitFor();
  await page.getByLabel('Password Required').fill(SHARE_PASSWORD);
  await page.getByRole('button', { name: 'Import', exact: true }).click();
  await page.getByRole('button', { name: 'Confirm Import' }).click();
  await page.getByRole('heading', { name: 'Import Preview' }).waitFor({ state: 'detached' });
  await page.getByRole('status').filter({ hasText: 'Import successful!' }).waitFor();
  return { frames, seconds };
}

test('100 entries travel through a recorded video and a filmed camera into another vault', { skip: sender.skip }, async () => {
  await sender.bridge.invoke('setup_master_password', { password: MASTER });
  const seeded = Array.from({ length: ENTRY_COUNT }, (_, i) => entry(i));
  await sender.bridge.invoke('process_import_with_resolution', { passwords: seeded, resolution: { mode: 'add', conflicts: {} }, masterPassword: MASTER });
  const sent = await sender.bridge.invoke('load_passwords', { masterPassword: MASTER });
  assert.equal(sent.length, ENTRY_COUNT);
  const share = await sender.bridge.invoke('prepare_cimbar_payload', {
    masterPassword: MASTER,
    selectedIds: sent.map((e) => e.id),
    sharePassword: SHARE_PASSWORD,
  });
  assert.equal(share.meta.sharePasswordSet, true);

  const { page: sendPage, context: sendContext } = await openPage(sender.browser, sender.bridge);
  const filename = `vault-${Date.now()}.korvane`;
  const rendered = await renderFrames(sendPage, JSON.stringify(share), filename, RECORDED_PASSES);
  await sendContext.close();
  const frames = rendered.frames.map((f) => ({ width: f.width, height: f.height, rgba: Buffer.from(f.rgba, 'base64') }));
  const webmPath = join(sender.home.root, 'transfer.webm');
  writeFileSync(webmPath, Buffer.from(rendered.webm, 'base64'));
  const shortPath = join(sender.home.root, 'short.webm');
  writeFileSync(shortPath, Buffer.from(rendered.shortWebm, 'base64'));
  const y4mPath = join(sender.home.root, 'camera.y4m');
  writeCameraY4m(y4mPath, frames);
  console.log(`payload ${JSON.stringify(share).length} bytes; one pass ${rendered.pass} frames; ${RECORDED_PASSES * rendered.pass} frames recorded, ${frames.length} filmed`);

  receiver = await startWorld({ needs: NEEDS });
  await receiver.bridge.invoke('setup_master_password', { password: MASTER });
  cameraBrowser = await launchBrowser([
    '--use-fake-ui-for-media-stream',
    '--use-fake-device-for-media-stream',
    `--use-file-for-fake-video-capture=${y4mPath}`,
  ]);
  const { page, context, problems } = await openPage(cameraBrowser.browser, receiver.bridge);
  await page.addInitScript(COUNT_FRAMES);
  await page.reload();
  await logInThroughPage(page, MASTER);
  await openTransferReceiveTab(page);

  await receiver.bridge.answerDialog('open', shortPath);
  await page.getByRole('button', { name: 'Import file' }).click();
  await page.getByRole('alert').getByText('The video ended before the transfer was complete').waitFor({ timeout: 60_000 });
  await page.getByRole('button', { name: 'Retry' }).click();

  await receiver.bridge.answerDialog('open', webmPath);
  const fileRoad = await receive(page, filename, () => page.getByRole('button', { name: 'Import file' }).click());
  console.log(`file road: ${fileRoad.frames} frames, ${fileRoad.seconds.toFixed(1)} s`);
  const afterFile = await receiver.bridge.invoke('load_passwords', { masterPassword: MASTER });
  assert.equal(storedText(afterFile), storedText(sent));

  await page.getByRole('button', { name: 'Reset' }).click();
  const cameraRoad = await receive(page, filename, () => page.getByRole('button', { name: 'Open camera' }).click());
  console.log(`camera road: ${cameraRoad.frames} frames, ${cameraRoad.seconds.toFixed(1)} s`);
  await screenshot(page, 'transfer-rig-imported');
  const afterCamera = await receiver.bridge.invoke('load_passwords', { masterPassword: MASTER });
  assert.equal(storedText(afterCamera), storedText(sent));

  assert.deepEqual(problems, []);
  await context.close();
});
