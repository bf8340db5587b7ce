// Shared harness of the browser tests: a fresh test bridge on its own temporary data
// folder, headless Chromium, and the page wired to the bridge exactly as the window wires
// it (the bridge shim, then the unchanged dialog.js and shell.js page scripts).
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { createBridge } from '../../../ui/src/framework/bridge.js';

export const repoRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const requireFromPage = createRequire(join(repoRoot, 'ui', 'package.json'));
const { chromium } = requireFromPage('playwright-core');

export const outputDir = join(repoRoot, 'test-output');
const APP_ID = 'com.korvane.password-manager';

export const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--no-first-run',
  '--disable-quic',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// Pins WebGL to the software path for the barcode pages.
export const BARCODE_FLAGS = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'];

function bridgeExecutable() {
  return process.env.KORVANE_TEST_BRIDGE || join(repoRoot, 'build', 'korvane-test-bridge');
}

// A temporary home with its own XDG folders; the data folder sits where the program would
// put it. `remove()` deletes everything.
export function makeTempHome() {
  const root = mkdtempSync(join(tmpdir(), 'korvane-browser-'));
  const env = {
    HOME: join(root, 'home'),
    XDG_DATA_HOME: join(root, 'data'),
    XDG_CONFIG_HOME: join(root, 'config'),
    XDG_CACHE_HOME: join(root, 'cache'),
  };
  for (const dir of Object.values(env)) mkdirSync(dir, { recursive: true });
  return { root, env, dataDir: join(env.XDG_DATA_HOME, APP_ID), remove: () => rmSync(root, { recursive: true, force: true }) };
}

// Starts `korvane-test-bridge` on the home's data folder and waits for its one line.
// KORVANE_TEST_ASSETS serves a page build folder (e.g. ui/dist) in place of the embedded
// page, so page work can be tried without rebuilding the host.
export async function startBridge(home, { locale = 'en-US', assets = process.env.KORVANE_TEST_ASSETS } = {}) {
  const args = ['--data-dir', home.dataDir, '--locale', locale];
  if (assets) args.push('--assets', assets);
  const child = spawn(bridgeExecutable(), args, {
    env: { PATH: process.env.PATH, LANG: 'C.UTF-8', ...home.env },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const line = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once('line', resolve);
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`test bridge exited (${code}): ${stderr}`)));
  });
  const match = /^listening on (http:\/\/127\.0\.0\.1:(\d+)) token ([0-9a-f]{32})$/.exec(line);
  if (!match) throw new Error(`unexpected bridge line: ${line}`);
  const [, url, port, token] = match;

  const control = async (method, path, body) => {
    const response = await fetch(url + path, {
      method,
      headers: { 'X-Korvane-Test-Token': token },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const envelope = await response.json();
    if (!envelope.ok) throw new Error(`${path}: ${envelope.error}`);
    return envelope.value;
  };

  const host = createBridge({
    post: (text) =>
      fetch(`${url}/__ipc`, { method: 'POST', body: text, headers: { 'X-Korvane-Test-Token': token } }).then((r) =>
        r.ok ? r.text() : Promise.reject(`bridge HTTP ${r.status}`),
      ),
  });

  return {
    url,
    port: Number(port),
    token,
    // Host commands sent straight from the test, as the page would send them.
    invoke: host.invoke,
    answerDialog: (kind, answer) => control('POST', '/__test/dialog', { kind, answer }),
    dialogs: () => control('GET', '/__test/dialog'),
    calls: () => control('GET', '/__test/calls'),
    hold: (cmd) => control('POST', '/__test/hold', { cmd }),
    release: (cmd) => control('POST', '/__test/release', cmd ? { cmd } : {}),
    // Closing stdin ends the bridge at once, as when the program's window closes.
    stop: async () => {
      child.stdin.end();
      await exited;
    },
  };
}

// Playwright gives every launch a fresh temporary profile (its own user-data folder).
// `extraArgs` come after the common flags (e.g. a fake camera, a pinned WebGL path).
export async function launchBrowser(extraArgs = []) {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: [...CHROMIUM_FLAGS, ...extraArgs] });
  return { browser, close: () => browser.close() };
}

function pageScripts(token) {
  const shim = `window.__KORVANE_IPC__ = Object.freeze({ post: (text) =>
    fetch('/__ipc', { method: 'POST', body: text, headers: { 'X-Korvane-Test-Token': ${JSON.stringify(token)} } })
      .then((r) => r.ok ? r.text() : Promise.reject('bridge HTTP ' + r.status)) });`;
  const fromFramework = (name) => readFileSync(join(repoRoot, 'framework', 'page', name), 'utf8');
  return [shim, fromFramework('dialog.js'), fromFramework('shell.js')];
}

// Seeds the page's local storage once per tab, before any page script runs: the window's
// web view keeps its storage across restarts, while every bridge has a new origin.
function storageSeed(entries) {
  return `(() => {
    if (sessionStorage.getItem('__korvane_seeded')) return;
    sessionStorage.setItem('__korvane_seeded', '1');
    const entries = ${JSON.stringify(entries)};
    for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
  })();`;
}

// Opens the page of `bridge` in a fresh context. `storage` carries local storage over from
// an earlier run; `clock` installs a controllable clock before the page starts;
// `initScripts` run before the page's own scripts (e.g. to watch a browser interface).
export async function openPage(browser, bridge, { viewport = { width: 1200, height: 800 }, locale = 'en-US', storage, clock = false, initScripts = [] } = {}) {
  const context = await browser.newContext({ viewport, locale });
  if (storage) await context.addInitScript(storageSeed(storage));
  for (const script of [...pageScripts(bridge.token), ...initScripts]) await context.addInitScript(script);
  const page = await context.newPage();
  // A page closed with its context turns hidden first, and on a loaded machine its
  // lock-on-minimise timer can still fire before the page is gone: its logout then ends the
  // host session that the next test's direct commands rely on. Leaving for a blank page
  // first unloads the page, timers and all.
  const closeContext = context.close.bind(context);
  context.close = async (options) => {
    await Promise.all(context.pages().map((p) => p.goto('about:blank', { timeout: 30_000 }).catch(() => {})));
    return closeContext(options);
  };
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  if (clock) await page.clock.install();
  await page.goto(`${bridge.url}/`);
  return { page, context, problems };
}

// Stops the page clock's own flow, so only runFor moves it: on a loaded machine the real time
// between two steps would otherwise eat the test's margins. Pausing in the past is refused, so
// aim a little ahead of the page's present.
export async function pauseClock(page) {
  for (;;) {
    const now = await page.evaluate(() => Date.now());
    try {
      await page.clock.pauseAt(now + 1000);
      return;
    } catch (error) {
      if (!/past/.test(String(error?.message))) throw error;
    }
  }
}

export async function localStorageOf(page) {
  return page.evaluate(() => Object.fromEntries(Object.entries(localStorage)));
}

export async function screenshot(page, name) {
  mkdirSync(outputDir, { recursive: true });
  await page.screenshot({ path: join(outputDir, `${name}.png`) });
}

// The host commands of `names` that the core does not answer yet. Each is sent once with
// no arguments, so probe only on a fresh data folder.
async function unbuiltCommands(bridge, names) {
  const missing = [];
  for (const name of names) {
    const answer = await bridge.invoke(name, {}).catch((e) => String(e));
    if (typeof answer === 'string' && (answer.startsWith('not_implemented') || answer === `Command ${name} not found`)) missing.push(name);
  }
  return missing;
}

// One test file's world: a home, a bridge on it and a browser; `restart()` ends the bridge
// and starts a new one on the same data folder, like closing and reopening the program.
// `options.browserArgs` adds Chromium flags.
export async function startWorld(options = {}) {
  const home = makeTempHome();
  let bridge = await startBridge(home, options);
  const missing = await unbuiltCommands(bridge, options.needs ?? []);
  const { browser, close } = missing.length > 0 ? { browser: null, close: async () => {} } : await launchBrowser(options.browserArgs);
  return {
    home,
    // A reason to skip the file's tests while the core lacks commands they need, else false.
    skip: missing.length > 0 && `the core does not answer ${missing.join(', ')} yet`,
    browser,
    get bridge() {
      return bridge;
    },
    restart: async () => {
      await bridge.stop();
      bridge = await startBridge(home, options);
      return bridge;
    },
    close: async () => {
      await close();
      await bridge.stop();
      home.remove();
    },
  };
}
