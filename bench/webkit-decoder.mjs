// Time per frame of the barcode decoder inside the real web view (WebAssembly in
// JavaScriptCore) and in headless Chromium (V8) over the test bridge, in one run. The window
// sends a vault's barcode in the default mode; each new frame is drawn at 60 % of the height
// of a 1280 x 720 picture of clutter, slightly turned, as a capture would show it. Per frame:
//   grab      drawImage into the capture canvas and getImageData (the page's own path)
//   copy      the pixels into the module's memory (HEAPU8.set)
//   decode    _cimbard_scan_extract_decode alone, on the page's own module
//   worker    the whole round trip through the decoder worker: post (the pixel buffer
//             transferred), copy, decode, fountain, report, answer
// and the same for pictures of clutter without a barcode. Prints median and worst per row.
//
//   xvfb-run -a -s "-screen 0 1400x1000x24" node bench/webkit-decoder.mjs [FRAMES] [BUILD...]
//
// Each BUILD is a build folder holding korvane-webkit-host and korvane-test-bridge (default:
// build/); naming several (for example an older build first) measures each in turn, in the
// same run. Needs WebKitWebDriver.
import { join, resolve } from 'node:path';
import { repoRoot, startWindow } from '../tests/webkit/harness/index.mjs';
import { logInThroughPage, openTransfer } from '../tests/browser/harness/screens.mjs';
import { seedEntries } from '../tests/browser/harness/transfer.mjs';
import { BARCODE_FLAGS, openPage, startWorld } from '../tests/browser/harness/index.mjs';

const FRAMES = Number(process.argv[2] ?? 120);
const BUILDS = process.argv.length > 3 ? process.argv.slice(3).map((b) => resolve(b)) : [join(repoRoot, 'build')];
const PASSWORD = 'bench';
const ENTRIES = Array.from({ length: 40 }, (_, i) => ({ title: `Site ${i}`, website: `site${i}.example`, username: `user${i}`, password: `secret-${i}-${'x'.repeat(i)}` }));

// Runs in the page: copies `frames` distinct frames of the drawn barcode, stops the sending
// loop (so the page's main thread is as idle as a receiving page's), then times each frame
// as a 1280 x 720 capture, and `frames / 4` pictures of clutter alone.
async function timeFrames(frames) {
  const W = 1280;
  const H = 720;
  const shots = [];
  const small = document.createElement('canvas');
  small.width = 64;
  small.height = 64;
  const sctx = small.getContext('2d', { willReadFrequently: true });
  let previous = '';
  while (shots.length < frames) {
    await new Promise((r) => requestAnimationFrame(r));
    const source = document.querySelector('canvas[aria-label="Transfer barcode"]');
    if (!source || source.width === 0) continue;
    // A small copy tells a new frame from the one before.
    sctx.drawImage(source, 0, 0, 64, 64);
    const probe = Array.from(sctx.getImageData(0, 0, 64, 64).data.filter((_, i) => i % 61 === 0)).join(',');
    if (probe === previous) continue;
    previous = probe;
    const copy = document.createElement('canvas');
    copy.width = source.width;
    copy.height = source.height;
    copy.getContext('2d').drawImage(source, 0, 0);
    shots.push(copy);
  }
  window.requestAnimationFrame = () => 0;
  await new Promise((r) => setTimeout(r, 500));

  const worker = await new Promise((resolve, reject) => {
    const w = new Worker('/wasm/cimbar-worker.js');
    w.onmessage = (e) => (e.data.type === 'ready' ? resolve(w) : reject(new Error(e.data.type)));
  });
  // A fixed picture of clutter behind the barcode.
  const back = document.createElement('canvas');
  back.width = W;
  back.height = H;
  const bctx = back.getContext('2d');
  let seed = 7;
  const rnd = () => (seed = (seed * 1103515245 + 12345) >>> 0) / 4294967296;
  bctx.fillStyle = '#777';
  bctx.fillRect(0, 0, W, H);
  for (let i = 0; i < 400; i++) {
    bctx.fillStyle = `rgb(${(rnd() * 255) | 0},${(rnd() * 255) | 0},${(rnd() * 255) | 0})`;
    bctx.fillRect(rnd() * W, rnd() * H, 4 + rnd() * 60, 4 + rnd() * 60);
  }
  const capture = document.createElement('canvas');
  capture.width = W;
  capture.height = H;
  const ctx = capture.getContext('2d', { willReadFrequently: true });
  const M = window.Module;
  const cap = M._cimbard_get_bufsize();
  const img = M._malloc(W * H * 4);
  const out = M._malloc(cap);
  const rows = { grab: [], copy: [], decode: [], worker: [], found: 0, complete: 0, message: [], emptyDecode: [], emptyWorker: [] };
  const roundTrip = async (payload) => {
    const answer = new Promise((r) => (worker.onmessage = (e) => r(e.data)));
    const t0 = performance.now();
    worker.postMessage({ type: 'decode_frame', id: rows.worker.length + rows.emptyWorker.length + 1, payload }, [payload.pixels]);
    const reply = await answer;
    if (reply.type === 'file_complete') rows.complete += 1;
    return performance.now() - t0;
  };
  const one = async (shot, turn) => {
    const t0 = performance.now();
    ctx.drawImage(back, 0, 0);
    if (shot) {
      const h = 0.6 * H;
      const w = (h * shot.width) / shot.height;
      ctx.save();
      ctx.translate(W / 2, H / 2);
      ctx.rotate(turn);
      ctx.fillStyle = '#000';
      ctx.fillRect(-w / 2 - 8, -h / 2 - 8, w + 16, h + 16);
      ctx.drawImage(shot, -w / 2, -h / 2, w, h);
      ctx.restore();
    }
    const pixels = ctx.getImageData(0, 0, W, H).data;
    const t1 = performance.now();
    M.HEAPU8.set(pixels, img);
    const t2 = performance.now();
    M._cimbard_configure_decode(0);
    const got = M._cimbard_scan_extract_decode(img, W, H, 4, out, cap);
    const t3 = performance.now();
    const trip = await roundTrip({ pixels: pixels.buffer, width: W, height: H, mode: 0, frameCount: 1 });
    if (shot) {
      rows.grab.push(t1 - t0);
      rows.copy.push(t2 - t1);
      rows.decode.push(t3 - t2);
      rows.worker.push(trip);
      rows.found += got > 0 ? 1 : 0;
    } else {
      rows.emptyDecode.push(t3 - t2);
      rows.emptyWorker.push(trip);
    }
  };
  for (let i = 0; i < shots.length; i++) await one(shots[i], ((i % 7) - 3) * 0.02);
  for (let i = 0; i < Math.max(4, frames / 4); i++) await one(null, 0);
  // The message alone: a picture's worth of pixels the worker turns down before decoding.
  for (let i = 0; i < Math.max(4, frames / 4); i++) {
    const pixels = new Uint8ClampedArray(W * H * 4);
    rows.message.push(await roundTrip({ pixels: pixels.buffer, width: 0, height: 0, mode: 0, frameCount: 1 }));
  }
  worker.terminate();
  M._free(img);
  M._free(out);
  return rows;
}

async function measure(page, bridge, reload) {
  await bridge.invoke('setup_master_password', { password: PASSWORD });
  await seedEntries(bridge, PASSWORD, ENTRIES);
  await reload();
  await logInThroughPage(page, PASSWORD);
  await openTransfer(page);
  await page.getByRole('status').getByText('Transfer Ready').waitFor({ timeout: 60000 });
  return page.evaluate(timeFrames, FRAMES);
}

function stats(times) {
  const sorted = [...times].sort((a, b) => a - b);
  return `${sorted[Math.floor(sorted.length / 2)].toFixed(1).padStart(6)} ${sorted.at(-1).toFixed(1).padStart(7)}`;
}

function report(label, rows) {
  console.log(`\n${label}: ${rows.worker.length} barcode frames (${rows.found} read), ${rows.emptyWorker.length} without a barcode`);
  console.log('  ms per frame            median   worst');
  console.log(`  grab (draw + pixels)    ${stats(rows.grab)}`);
  console.log(`  copy into the module    ${stats(rows.copy)}`);
  console.log(`  decode alone            ${stats(rows.decode)}`);
  console.log(`  worker round trip       ${stats(rows.worker)}`);
  console.log(`  no barcode: decode      ${stats(rows.emptyDecode)}`);
  console.log(`  no barcode: worker      ${stats(rows.emptyWorker)}`);
  console.log(`  message alone           ${stats(rows.message)}`);
  console.log(`  worker, first frames: ${rows.worker.slice(0, 12).map((t) => t.toFixed(0)).join(' ')}`);
}

for (const build of BUILDS) {
  process.env.KORVANE_WEBKIT_HOST = join(build, 'korvane-webkit-host');
  process.env.KORVANE_TEST_BRIDGE = join(build, 'korvane-test-bridge');
  const webkit = await startWindow();
  try {
    report(`${build} — WebKitGTK web view (JavaScriptCore)`, await measure(webkit.page, webkit.bridge, () => webkit.reload()));
  } finally {
    await webkit.close();
  }
  const chromium = await startWorld({ browserArgs: BARCODE_FLAGS });
  try {
    let opened = null;
    const reload = async () => {
      opened = await openPage(chromium.browser, chromium.bridge);
    };
    const page = new Proxy({}, { get: (_, name) => (typeof opened.page[name] === 'function' ? opened.page[name].bind(opened.page) : opened.page[name]) });
    report(`${build} — headless Chromium (V8)`, await measure(page, chromium.bridge, reload));
  } finally {
    await chromium.close();
  }
}
