// The large vault of the page benchmarks and how a person types into its search box.
export const PASSWORD = 'large-vault';
export const SEARCH_PLACEHOLDER = 'Search website, username or description...';

// `count` entries; every fifth is a one-time-code entry.
export function largeVault(count) {
  return Array.from({ length: count }, (_, i) => {
    const n = i + 1;
    const base = { id: `e${n}`, website: `Site ${n}`, username: `user${n}`, notes: `note ${n}` };
    return n % 5 === 0
      ? { ...base, type: 'mfa', dataType: 'mfa', secret: 'JBSWY3DPEHPK3PXP' }
      : { ...base, type: 'password', dataType: 'password', password: `pw-${n}` };
  });
}

// "Site 123" typed and erased: each step's search text and the key that makes it.
const WORD = 'Site 123';
export const SEARCH_STEPS = [
  ...[...WORD].map((key, i) => ({ text: WORD.slice(0, i + 1), key })),
  ...[...WORD].map((_, i) => ({ text: WORD.slice(0, WORD.length - 1 - i), key: 'Backspace' })),
];

// What the list must show after a step: the number of matches (website, username,
// description and kind, in lower case, in stored order as the card order "usage" leaves them
// with no use counted) and the first six cards' names.
export function expectedList(entries, text) {
  const query = text.toLowerCase();
  const matching = entries.filter((e) => [e.website, e.username, e.description, e.type].some((f) => String(f ?? '').toLowerCase().includes(query)));
  return { count: matching.length, top: matching.slice(0, 6).map((e) => e.website) };
}

// Page-side probes, run in the page: `__keyAt`, the time of a key's first event as a
// listener on the window sees it (its keydown; its beforeinput where none came, as
// WebKitWebDriver sends Backspace; cleared by the caller before each key);
// `__shownCards(limit)`, the cards shown in order (in the document, drawn, and not in a part
// of the list put out of sight, which assistive technology skips too); and
// `__showsList({ count, top })`, whether the first cards shown are the first six of such a
// list, with one more to tell a short list from a longer one; `__noteDrawn()`, called in an
// animation frame, notes that frame's start in `__frameAt` and in `__listAt` the time a
// message posted then is delivered, once the frame has been laid out and painted.
export function installProbes() {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => { window.__listAt = performance.now(); };
  window.__noteDrawn = () => {
    window.__frameAt = performance.now();
    channel.port2.postMessage(0);
  };
  const first = (event) => { window.__keyAt ??= event.timeStamp; };
  addEventListener('keydown', first, true);
  addEventListener('beforeinput', first, true);
  window.__shownCards = (limit = Infinity) => {
    // A live collection read item by item: the frame's check then visits the first few
    // cards instead of collecting all ten thousand, which would add its own milliseconds to
    // the frame it times.
    const cards = document.getElementsByTagName('article');
    const shown = [];
    for (let k = 0, card; shown.length < limit && (card = cards.item(k)); k += 1) {
      if (card.checkVisibility() && !card.closest('[aria-hidden="true"]')) shown.push(card);
    }
    return shown;
  };
  window.__showsList = ({ count, top }) => {
    const cards = window.__shownCards(7);
    if (cards.length < top.length || (count < 6 && cards.length !== count)) return false;
    return top.every((name, k) => cards[k].getAttribute('aria-label') === name);
  };
}

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
export const ms = (x) => `${Math.round(x)} ms`;

// The hosts a window script is given and its --entries count (10,000 unless given); a
// script given no host prints its usage and exits.
export function windowArgs(script) {
  const args = process.argv.slice(2);
  const at = args.indexOf('--entries');
  const entries = at < 0 ? 10000 : Number(args.splice(at, 2)[1]);
  if (args.length === 0) {
    console.error(`usage: node bench/page/${script} [--entries N] HOST...`);
    process.exit(2);
  }
  return { entries, hosts: args };
}

// Measures each host in turn, printing its figures as they come (`brief` picks them), then
// the caption of the table of all hosts; returns [host, figures] for each.
export async function measureHosts(hosts, measure, brief, entries) {
  const rows = [];
  for (const host of hosts) {
    const figures = await measure(host);
    rows.push([host, figures]);
    console.log(host, JSON.stringify(brief(figures)));
  }
  const load = (await import('node:os')).loadavg()[0].toFixed(1);
  console.log(`\n${entries} entries, paging off, load ${load}; real window`);
  return rows;
}

// The real window of `host` (korvane-webkit-host) on a fresh vault holding `entries`, at its
// login screen with the probes installed; the caller closes it.
export async function vaultWindow(startWindow, host, entries) {
  process.env.KORVANE_WEBKIT_HOST = host;
  const world = await startWindow({});
  try {
    await world.bridge.invoke('setup_master_password', { password: PASSWORD });
    await world.bridge.invoke('process_import_with_resolution', { passwords: entries, resolution: { mode: 'add', conflicts: {} }, masterPassword: PASSWORD });
    await world.reload();
    await world.page.evaluate(installProbes);
    return world;
  } catch (e) {
    await world.close();
    throw e;
  }
}
