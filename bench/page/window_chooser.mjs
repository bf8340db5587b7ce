// The sending tab's entry chooser in the real window with a large vault: the shipped window
// and page (korvane-webkit-host) driven through WebKitWebDriver, on a vault of N entries
// (paging off). For each host: the time from the click on "Start Transfer" until every
// entry's check box is in the document, checked and drawn; then check box clicks, each
// timed from the click, as a listener on the window sees it first, to the end of the next
// frame (a message posted from that frame's animation frame callback). Hosts are measured
// one after the other.
//
//   xvfb-run -a -s "-screen 0 1400x1000x24" node bench/page/window_chooser.mjs [--entries 10000] HOST...
import { startWindow } from '../../tests/webkit/harness/index.mjs';
import { PASSWORD, largeVault, measureHosts, median, ms, vaultWindow, windowArgs } from './largeVault.mjs';

const { entries: ENTRIES, hosts } = windowArgs('window_chooser.mjs');
const CLICKS = 8;

async function measure(host) {
  const world = await vaultWindow(startWindow, host, largeVault(ENTRIES));
  try {
    const { page } = world;
    await page.getByLabel('Master Password', { exact: true }).fill(PASSWORD);
    await page.getByRole('button', { name: 'Unlock Vault' }).click();
    await page.waitForFunction((count) => window.__shownCards().length === count, ENTRIES, { timeout: 600_000, polling: 500 });
    await page.waitForTimeout(3000);
    await page.getByRole('tab', { name: 'Dashboard' }).click();
    await page.getByRole('heading', { name: 'QR Code Transfer' }).hover();
    const start = Date.now();
    await page.getByRole('button', { name: 'Start Transfer' }).click();
    await page.waitForFunction((count) => document.querySelectorAll('input[type=checkbox]:checked').length === count, ENTRIES, { timeout: 300_000, polling: 20 });
    await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => setTimeout(drawn, 0))));
    const open = Date.now() - start;
    await page.waitForTimeout(3000);
    await page.evaluate(() => {
      window.__clicks = [];
      window.addEventListener('click', () => {
        const at = performance.now();
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => window.__clicks.push(performance.now() - at);
          channel.port2.postMessage(0);
        });
      }, true);
    });
    for (let i = 0; i < CLICKS; i += 1) {
      await page.evaluate((k) => document.querySelectorAll('input[type=checkbox]')[k].click(), 1 + (i % 4));
      await page.waitForTimeout(500);
    }
    return { open, clicks: await page.evaluate(() => window.__clicks) };
  } finally {
    await world.close();
  }
}

const rows = await measureHosts(hosts, measure, (r) => ({ open: r.open, clicks: r.clicks.map(Math.round) }), ENTRIES);
console.log('| host | "Start Transfer" to every check box checked and drawn | check box click to its frame, median / slowest |');
console.log('|---|---|---|');
for (const [host, r] of rows) console.log(`| ${host} | ${ms(r.open)} | ${ms(median(r.clicks))} / ${ms(Math.max(...r.clicks))} |`);
