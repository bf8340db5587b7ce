// Time per frame of the barcode decoder inside the real web view (WebAssembly in
// JavaScriptCore, in the page's own decoder worker). The window sends a vault's barcode;
// copies of its drawn frames, 512 by 512 as the receiving view makes them, go one at a time
// to a decoder worker, and each frame's round trip (post, decode, answer) is timed. Prints
// the median and the worst frame, and the same for headless Chromium over the test bridge
// in the same run, as the figure to compare with on a busy machine.
//
//   xvfb-run -a -s "-screen 0 1400x1000x24" node bench/webkit-decoder.mjs [FRAMES]
//
// Needs build/korvane-webkit-host and build/korvane-test-bridge (or KORVANE_WEBKIT_HOST,
// KORVANE_TEST_BRIDGE) and WebKitWebDriver.
import { startWindow } from '../tests/webkit/harness/index.mjs';
import { logInThroughPage, openTransfer } from '../tests/browser/harness/screens.mjs';
import { seedEntries } from '../tests/browser/harness/transfer.mjs';
import { BARCODE_FLAGS, openPage, startWorld } from '../tests/browser/harness/index.mjs';

const FRAMES = Number(process.argv[2] ?? 200);
const PASSWORD = 'bench';
const ENTRIES = Array.from({ length: 40 }, (_, i) => ({ title: `Site ${i}`, website: `site${i}.example`, username: `user${i}`, password: `secret-${i}-${'x'.repeat(i)}` }));

// Runs in the page: times `frames` decoder round trips over the drawn barcode.
async function timeFrames(frames) {
  const start = () =>
    new Promise((resolve, reject) => {
      const w = new Worker('/wasm/cimbar-worker.js');
      w.onmessage = (e) => (e.data.type === 'ready' ? resolve(w) : reject(new Error(e.data.type)));
    });
  let worker = await start();
  const scratch = document.createElement('canvas');
  scratch.width = 512;
  scratch.height = 512;
  const context = scratch.getContext('2d', { willReadFrequently: true });
  const out = [];
  let previous = '';
  while (out.length < frames) {
    await new Promise((r) => requestAnimationFrame(r));
    const source = document.querySelector('canvas[aria-label="Transfer barcode"]');
    if (!source || source.width === 0) continue;
    context.drawImage(source, 0, 0, 512, 512);
    const pixels = context.getImageData(0, 0, 512, 512).data;
    const signature = Array.from(pixels.filter((_, i) => i % 4099 === 0)).join(',');
    if (signature === previous) continue;
    previous = signature;
    const answer = new Promise((r) => (worker.onmessage = (e) => r(e.data)));
    const t0 = performance.now();
    worker.postMessage({ type: 'decode_frame', id: out.length + 1, payload: { pixels: pixels.buffer, width: 512, height: 512, mode: 0, frameCount: out.length + 1 } }, [pixels.buffer]);
    const reply = await answer;
    out.push(performance.now() - t0);
    // A whole file ends the worker's job: go on with a fresh one.
    if (reply.type === 'file_complete') {
      worker.terminate();
      worker = await start();
    }
  }
  worker.terminate();
  return out;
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

function report(engine, times) {
  const sorted = [...times].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  console.log(`${engine}: ${times.length} frames, median ${median.toFixed(1)} ms, worst ${sorted.at(-1).toFixed(1)} ms per frame`);
}

const webkit = await startWindow();
try {
  report('WebKitGTK web view (JavaScriptCore)', await measure(webkit.page, webkit.bridge, () => webkit.reload()));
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
  report('headless Chromium (V8)', await measure(page, chromium.bridge, reload));
} finally {
  await chromium.close();
}
