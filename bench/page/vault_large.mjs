// A large vault in the page, in headless Chromium against each given test bridge (for
// example today's build and a baseline build), one after the other on the same machine:
//   - first card: from the Unlock click to the first card in the document, and the host's
//     own time for the same two commands (verify, load) sent alone;
//   - search: from a key press in the search box to the end of the first frame whose top
//     cards are the new list's (laid out and painted: a message posted from that frame's
//     check has arrived), median and slowest of the keys of "Site 123" typed and erased. A card
//     counts when it is shown: in the document and not inside a hidden part of the list. The
//     key's time is its keydown as the page's first listener sees it, before the page's own
//     listeners (which keep Backspace in a text field to the field);
//   - idle: main-thread busy time of the page (and of it style, layout and script) and host
//     calls over two idle half minutes, once every card is in: the first still holds the
//     collection of the typing's garbage, the second is the steady state.
//
//   node bench/page/vault_large.mjs [--entries 10000] [--idle 30] BRIDGE...
//
// The keys are timed twice: typed one after the other as soon as the list has changed
// ("quick"), and each on a settled list, once every match of the key before has its card
// ("settled"). A page that answers a key by dropping most cards and building them again
// later is quick only while the list it drops is short.
//
// Every fifth entry is a one-time-code entry. Paging is off (the default).
import { performance } from 'node:perf_hooks';
import { launchBrowser, makeTempHome, openPage, startBridge } from '../../tests/browser/harness/index.mjs';
import { seedEntries } from '../../tests/browser/harness/vault.mjs';
import { PASSWORD, SEARCH_PLACEHOLDER, SEARCH_STEPS, expectedList, installProbes, largeVault, median, ms } from './largeVault.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  if (i < 0) return fallback;
  const [, value] = args.splice(i, 2);
  return Number(value);
};
const ENTRIES = option('--entries', 10000);
const IDLE_S = option('--idle', 30);
const bridges = args;
if (bridges.length === 0) {
  console.error('usage: node bench/page/vault_large.mjs [--entries N] [--idle S] BRIDGE...');
  process.exit(2);
}

const entries = largeVault(ENTRIES);

async function measure(bridgePath) {
  process.env.KORVANE_TEST_BRIDGE = bridgePath;
  const home = makeTempHome();
  const bridge = await startBridge(home);
  const { browser, close } = await launchBrowser();
  try {
    await bridge.invoke('setup_master_password', { password: PASSWORD });
    await seedEntries(bridge, PASSWORD, entries);

    // The host's own share: the two commands of a login, sent alone.
    const hostStart = performance.now();
    await bridge.invoke('verify_master_password', { password: PASSWORD });
    await bridge.invoke('load_passwords', { masterPassword: PASSWORD });
    const hostMs = performance.now() - hostStart;

    const { page, context } = await openPage(browser, bridge, { initScripts: [installProbes] });
    await page.getByRole('heading', { name: 'Welcome Back' }).waitFor();
    await page.getByLabel('Master Password', { exact: true }).fill(PASSWORD);
    await page.evaluate(() => {
      window.__unlockAt = null;
      document.addEventListener('click', () => { window.__unlockAt ??= performance.now(); }, { capture: true, once: true });
    });
    await page.getByRole('button', { name: 'Unlock Vault' }).click();
    await page.waitForFunction(() => {
      if (!document.querySelector('article')) return false;
      window.__firstCardAt = performance.now();
      return true;
    }, null, { timeout: 300_000, polling: 'raf' });
    const firstCardMs = await page.evaluate(() => window.__firstCardAt - window.__unlockAt);
    await page.waitForFunction((n) => window.__shownCards().length === n, ENTRIES, { timeout: 300_000 });

    // Search keys: each from its key-down to the end of the first frame with the new list.
    const search = page.getByPlaceholder(SEARCH_PLACEHOLDER);
    await search.focus();
    const keyTimes = [];
    const settledKeyTimes = [];
    // The list is updated for a person once the cards at its top are the right ones.
    for (const [times, settled] of [[keyTimes, false], [settledKeyTimes, true]]) {
      await page.waitForFunction((n) => window.__shownCards().length === n, ENTRIES, { timeout: 300_000 });
      for (const step of SEARCH_STEPS) {
        const expected = expectedList(entries, step.text);
        await page.evaluate(() => { window.__keyAt = null; window.__listAt = null; });
        await page.keyboard.press(step.key);
        await page.waitForFunction((list) => {
          if (window.__keyAt === null || !window.__showsList(list)) return false;
          window.__noteDrawn();
          return true;
        }, expected, { timeout: 300_000, polling: 'raf' });
        await page.waitForFunction(() => window.__listAt !== null, null, { timeout: 300_000 });
        times.push(await page.evaluate(() => window.__listAt - window.__keyAt));
        if (settled) {
          await page.waitForFunction((n) => window.__shownCards().length === n, expected.count, { timeout: 300_000 });
          await page.waitForTimeout(500);
        }
      }
    }

    // Two idle windows, with the pointer outside the list, once the last key's cards are all
    // in: the first still holds the collection of the typing's garbage (the engine collects
    // it in several rounds over the following seconds), the second is the steady state.
    await page.waitForFunction((n) => window.__shownCards().length === n, ENTRIES, { timeout: 300_000 });
    await page.mouse.move(0, 0);
    await page.waitForTimeout(5000);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const busy = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const callsBefore = (await bridge.calls()).length;
    const before = await busy();
    await page.waitForTimeout(IDLE_S * 1000);
    const after = await busy();
    await page.waitForTimeout(IDLE_S * 1000);
    const steady = await busy();
    const idleCalls = (await bridge.calls()).length - callsBefore;
    const panelsOnScreen = await page.evaluate(() => [...document.querySelectorAll('[role="progressbar"]')].filter((bar) => {
      const box = bar.getBoundingClientRect();
      return box.bottom > 0 && box.top < innerHeight && box.width > 0;
    }).length);
    await context.close();
    return {
      hostMs,
      firstCardMs,
      keyTimes: keyTimes.map(Math.round),
      keyMedian: median(keyTimes),
      keyMax: Math.max(...keyTimes),
      settledKeyTimes: settledKeyTimes.map(Math.round),
      settledKeyMedian: median(settledKeyTimes),
      settledKeyMax: Math.max(...settledKeyTimes),
      idleBusyPct: ((after.TaskDuration - before.TaskDuration) / IDLE_S) * 100,
      idleRenderPct: ((after.RecalcStyleDuration + after.LayoutDuration - before.RecalcStyleDuration - before.LayoutDuration) / IDLE_S) * 100,
      idleScriptPct: ((after.ScriptDuration - before.ScriptDuration) / IDLE_S) * 100,
      steadyBusyPct: ((steady.TaskDuration - after.TaskDuration) / IDLE_S) * 100,
      idleCalls,
      panelsOnScreen,
    };
  } finally {
    await close();
    await bridge.stop();
    home.remove();
  }
}

const rows = [];
for (const bridge of bridges) {
  const r = await measure(bridge);
  rows.push([bridge, r]);
  console.log(bridge, JSON.stringify(r));
}
const load = (await import('node:os')).loadavg()[0].toFixed(1);
console.log(`\n${ENTRIES} entries, paging off, load ${load}; idle window ${IDLE_S} s`);
console.log('| bridge | host (verify + load) | Unlock click to first card | search key to list, median / slowest: quick; settled | page main thread busy while idle, first window (style + layout, script) | busy while idle, next window | host calls over both windows (panels on screen) |');
console.log('|---|---|---|---|---|---|---|');
for (const [bridge, r] of rows) {
  const idle = `${r.idleBusyPct.toFixed(1)} % (${r.idleRenderPct.toFixed(1)} %, ${r.idleScriptPct.toFixed(1)} %)`;
  console.log(`| ${bridge} | ${ms(r.hostMs)} | ${ms(r.firstCardMs)} | ${ms(r.keyMedian)} / ${ms(r.keyMax)}; ${ms(r.settledKeyMedian)} / ${ms(r.settledKeyMax)} | ${idle} | ${r.steadyBusyPct.toFixed(1)} % | ${r.idleCalls} (${r.panelsOnScreen}) |`);
}
