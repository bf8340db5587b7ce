// Search keys in the real window, as vault_large.mjs times them in Chromium: the shipped
// window and page (korvane-webkit-host, the program with automation allowed) driven through
// WebKitWebDriver with real key events, on a vault of N entries (every fifth a one-time-code
// entry, paging off). Each key of "Site 123" typed and erased is timed from its keydown, as a
// listener on the window sees it first, to the end of the first frame whose top cards are
// the new list's (a check in every animation frame; the frame has ended, laid out and
// painted, when a message posted from that check arrives). The start of that frame is
// reported too. Each key is typed once as soon as the list has changed ("quick") and once on
// a settled list ("settled"). Hosts are measured one after the other.
//
//   xvfb-run -a -s "-screen 0 1400x1000x24" node bench/page/window_keys.mjs [--entries 10000] HOST...
import { startWindow } from '../../tests/webkit/harness/index.mjs';
import { PASSWORD, SEARCH_PLACEHOLDER, SEARCH_STEPS, expectedList, largeVault, measureHosts, median, ms, vaultWindow, windowArgs } from './largeVault.mjs';

const { entries: ENTRIES, hosts } = windowArgs('window_keys.mjs');
const entries = largeVault(ENTRIES);

async function measure(host) {
  const world = await vaultWindow(startWindow, host, entries);
  try {
    const { page } = world;
    // Every frame checks the list a key waits for and notes when it first shows.
    await page.evaluate(() => {
      window.__expected = null;
      const check = () => {
        if (window.__expected && window.__keyAt !== null && window.__showsList(window.__expected)) {
          window.__noteDrawn();
          window.__expected = null;
        }
        requestAnimationFrame(check);
      };
      requestAnimationFrame(check);
    });
    await page.getByLabel('Master Password', { exact: true }).fill(PASSWORD);
    await page.getByRole('button', { name: 'Unlock Vault' }).click();
    const allShown = (n) => page.waitForFunction((count) => window.__shownCards().length === count, n, { timeout: 600_000, polling: 200 });
    await allShown(ENTRIES);
    await page.getByPlaceholder(SEARCH_PLACEHOLDER).click();
    const times = { quick: [], settled: [] };
    const frames = { quick: [], settled: [] };
    for (const kind of ['quick', 'settled']) {
      await allShown(ENTRIES);
      for (const step of SEARCH_STEPS) {
        const expected = expectedList(entries, step.text);
        await page.evaluate((list) => {
          window.__keyAt = null;
          window.__listAt = null;
          window.__expected = list;
        }, expected);
        await page.keyboard.press(step.key === 'Backspace' ? '\uE003' : step.key);
        await page.waitForFunction(() => window.__listAt !== null, null, { timeout: 300_000, polling: 10 });
        const time = await page.evaluate(() => ({ frame: window.__frameAt - window.__keyAt, drawn: window.__listAt - window.__keyAt }));
        times[kind].push(time.drawn);
        frames[kind].push(time.frame);
        if (kind === 'settled') {
          await allShown(expected.count);
          await page.waitForTimeout(500);
        }
      }
    }
    return { ...times, frames };
  } finally {
    await world.close();
  }
}

const rows = await measureHosts(
  hosts,
  measure,
  (r) => ({ quick: r.quick.map(Math.round), settled: r.settled.map(Math.round), frameStart: { quick: r.frames.quick.map(Math.round), settled: r.frames.settled.map(Math.round) } }),
  ENTRIES,
);
console.log('| host | key to the new list drawn, median / slowest: quick | settled | key to the start of that frame: quick | settled |');
console.log('|---|---|---|---|---|');
const cell = (xs) => `${ms(median(xs))} / ${ms(Math.max(...xs))}`;
for (const [host, r] of rows) {
  console.log(`| ${host} | ${cell(r.quick)} | ${cell(r.settled)} | ${cell(r.frames.quick)} | ${cell(r.frames.settled)} |`);
}
