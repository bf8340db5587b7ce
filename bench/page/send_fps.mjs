// The sending page's real frame rate, in headless Chromium against each given test bridge
// (for example today's build and a baseline build), one after the other on the same
// machine. For each rate the frame-rate slider offers, the slider is set as a user would
// and, over the given seconds, every animation frame looks at the visible barcode canvas:
//   - shown: distinct pictures per second on that canvas (first to last change);
//   - advanced: frames the engine moved on per second;
//   - refresh: the display's animation frames per second.
//
//   node bench/page/send_fps.mjs [--seconds 10] [--rates 1,5,10,12,15,20,24,30] BRIDGE...
import { BARCODE_FLAGS, launchBrowser, makeTempHome, openPage, startBridge } from '../../tests/browser/harness/index.mjs';
import { logInThroughPage, openTransfer } from '../../tests/browser/harness/screens.mjs';
import { seedEntries } from '../../tests/browser/harness/transfer.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  if (i < 0) return fallback;
  const [, value] = args.splice(i, 2);
  return value;
};
const SECONDS = Number(option('--seconds', '10'));
const RATES = option('--rates', '1,5,10,12,15,20,24,30').split(',').map(Number);
const bridges = args;
if (bridges.length === 0) {
  console.error('usage: node bench/page/send_fps.mjs [--seconds S] [--rates R,...] BRIDGE...');
  process.exit(2);
}

const PASSWORD = 'frame-rate';

// Runs in the page: watches the labelled canvas for `seconds` of animation frames.
function watch({ seconds, label }) {
  const view = document.querySelector(`canvas[aria-label="${label}"]`);
  const scratch = document.createElement('canvas');
  scratch.width = 24;
  scratch.height = 24;
  const context = scratch.getContext('2d', { willReadFrequently: true });
  const module = window.Module;
  const advance = module._cimbare_next_frame;
  let advanced = 0;
  module._cimbare_next_frame = () => {
    advanced += 1;
    return advance();
  };
  return new Promise((resolve) => {
    const changes = [];
    let ticks = 0;
    let start = 0;
    let previous = '';
    const look = (time) => {
      if (!start) start = time;
      ticks += 1;
      context.drawImage(view, 0, 0, scratch.width, scratch.height);
      const signature = context.getImageData(0, 0, scratch.width, scratch.height).data.join(',');
      if (signature !== previous) {
        previous = signature;
        changes.push(time);
      }
      if (time - start < seconds * 1000) {
        requestAnimationFrame(look);
        return;
      }
      module._cimbare_next_frame = advance;
      resolve({ changes, ticks, advanced, elapsed: time - start });
    };
    requestAnimationFrame(look);
  });
}

async function measure(bridgePath) {
  process.env.KORVANE_TEST_BRIDGE = bridgePath;
  const home = makeTempHome();
  const bridge = await startBridge(home);
  const { browser, close } = await launchBrowser(BARCODE_FLAGS);
  const rows = [];
  try {
    await bridge.invoke('setup_master_password', { password: PASSWORD });
    await seedEntries(bridge, PASSWORD, [
      { title: 'Mail', website: 'mail.example', username: 'ann', password: 'mail-pw' },
      { title: 'Bank', website: 'bank.example', username: 'ann', password: 'bank-pw' },
    ]);
    const { page, context } = await openPage(browser, bridge);
    await logInThroughPage(page, PASSWORD);
    await openTransfer(page);
    await page.getByRole('status').getByText('Transfer Ready (2 items)').waitFor({ timeout: 60_000 });
    const view = page.getByRole('img', { name: 'Transfer barcode' });
    await view.waitFor({ state: 'visible' });
    for (const rate of RATES) {
      await page.locator('input[type="range"]').fill(String(rate));
      await page.getByText(`${rate} fps`).waitFor();
      await page.waitForTimeout(1000);
      const r = await page.evaluate(watch, { seconds: SECONDS, label: 'Transfer barcode' });
      const span = (r.changes.at(-1) - r.changes[0]) / 1000;
      rows.push({
        rate,
        shown: span > 0 ? (r.changes.length - 1) / span : 0,
        advanced: r.advanced / (r.elapsed / 1000),
        refresh: r.ticks / (r.elapsed / 1000),
      });
    }
    await context.close();
  } finally {
    await close();
    await bridge.stop();
    home.remove();
  }
  return rows;
}

const results = [];
for (const bridgePath of bridges) results.push({ bridgePath, rows: await measure(bridgePath) });
console.log(`\nsending page frame rate over ${SECONDS} s per rate (frames per second)`);
console.log(['rate', ...results.flatMap((_, i) => [`shown #${i + 1}`, `advanced #${i + 1}`, `refresh #${i + 1}`])].join('\t'));
for (let k = 0; k < RATES.length; k += 1) {
  console.log([RATES[k], ...results.flatMap(({ rows }) => [rows[k].shown.toFixed(2), rows[k].advanced.toFixed(2), rows[k].refresh.toFixed(1)])].join('\t'));
}
results.forEach(({ bridgePath }, i) => console.log(`#${i + 1}: ${bridgePath}`));
