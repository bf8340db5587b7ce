// The real window under WebDriver: one temporary home, one WebKitWebDriver and one
// korvane-webkit-host per test file, run under xvfb-run. `world.page` speaks the part of
// Playwright's page interface the shared steps of tests/browser/harness/ use, and
// `world.bridge` the bridge's: host calls go through the window's own message transport,
// dialog answers through the program's control endpoint.
import { after } from 'node:test';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Page } from './page.mjs';
import { startDriver } from './webdriver.mjs';

export const repoRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
export const outputDir = join(repoRoot, 'test-output', 'webkit');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function hostExecutable() {
  const path = process.env.KORVANE_WEBKIT_HOST ?? join(repoRoot, 'build', 'korvane-webkit-host');
  if (!existsSync(path)) throw new Error(`no ${path}: build first, or set KORVANE_WEBKIT_HOST`);
  return path;
}

// GLib language lists for the page's two languages.
const LANGUAGES = { en: 'en_US.UTF-8:en', zh: 'zh_CN.UTF-8:zh' };
const GSTREAMER_DEBUG = ['GST_DEBUG', 'GST_DEBUG_FILE', 'GST_DEBUG_NO_COLOR', 'GST_DEBUG_DUMP_DOT_DIR'];

// Starts openbox in the test's X server: minimising a window needs a window manager, and
// Xvfb has none of its own.
async function startWindowManager(env) {
  const child = spawn('openbox', ['--sm-disable'], { env, stdio: 'ignore' });
  const failed = new Promise((_, reject) => child.once('error', (e) => reject(new Error(`no window manager: ${e.message} (scripts/install-deps.sh installs openbox)`))));
  await Promise.race([failed, sleep(1000)]);
  if (child.exitCode !== null) throw new Error(`the window manager ended at once (status ${child.exitCode})`);
  return child;
}

// Opens the window in a fresh home. `language` is "en" or "zh"; the page starts in it.
// `mockCapture` puts WebKit's mock camera and screen in place of the (absent) devices;
// `windowManager` runs openbox in the X server first, so the window can be minimised.
export async function startWindow({ language = 'en', mockCapture = false, windowManager = false } = {}) {
  const root = mkdtempSync(join(tmpdir(), 'korvane-webkit-'));
  const home = join(root, 'home');
  mkdirSync(home);
  const env = {
    PATH: process.env.PATH,
    DISPLAY: process.env.DISPLAY,
    XAUTHORITY: process.env.XAUTHORITY ?? '',
    HOME: home,
    XDG_DATA_HOME: join(root, 'data'),
    XDG_CONFIG_HOME: join(root, 'config'),
    XDG_CACHE_HOME: join(root, 'cache'),
    XDG_RUNTIME_DIR: root,
    LANG: 'C.UTF-8',
    LANGUAGE: LANGUAGES[language],
    // GStreamer's own logging, for looking into the media paths by hand.
    ...Object.fromEntries(GSTREAMER_DEBUG.filter((name) => process.env[name]).map((name) => [name, process.env[name]])),
  };
  const controlFile = join(root, 'control');
  const manager = windowManager ? await startWindowManager(env) : null;
  const driver = await startDriver(env);
  let session;
  try {
    session = await driver.session({
      'webkitgtk:browserOptions': { binary: hostExecutable(), args: ['--control-file', controlFile, ...(mockCapture ? ['--mock-capture'] : [])] },
    });
  } catch (e) {
    driver.stop();
    manager?.kill('SIGTERM');
    throw new Error(`${e.message}\n${driver.stderr()}`);
  }
  await session.setTimeouts({ script: 120000 });
  for (let i = 0; !existsSync(controlFile); i++) {
    if (i > 400) throw new Error('the window wrote no control line');
    await sleep(50);
  }
  const lines = readFileSync(controlFile, 'utf8');
  const [, url, token] = /^listening on (\S+) token (\S+)$/m.exec(lines);
  const pid = Number(/^pid (\d+)$/m.exec(lines)[1]);
  const running = () => {
    try {
      process.kill(pid, 0);
      return true;
    } catch {
      return false;
    }
  };
  const control = async (method, path, body) => {
    const r = await fetch(url + path, { method, headers: { 'X-Korvane-Test-Token': token }, body: body === undefined ? undefined : JSON.stringify(body) });
    const reply = await r.json();
    if (!reply.ok) throw new Error(`control ${path}: ${reply.error}`);
    return reply.value;
  };
  const page = new Page(session);
  const bridge = {
    // A host call through the window's own transport, as the page makes it.
    async invoke(cmd, args = {}) {
      const text = await page.evaluate(([c, a]) => window.__KORVANE_IPC__.post(JSON.stringify({ cmd: c, args: a })), [cmd, args]);
      const reply = JSON.parse(text);
      if (!reply.ok) throw new Error(reply.error);
      return reply.value;
    },
    answerDialog: (kind, answer) => control('POST', '/__test/dialog', { kind, answer }),
    dialogs: () => control('GET', '/__test/dialog'),
    setClock: (unixSeconds) => control('POST', '/__test/clock', { unixSeconds }),
  };
  const loaded = async () => {
    await page.waitForFunction(() => document.readyState === 'complete' && document.querySelector('#app')?.childElementCount > 0, null, { timeout: 60000 });
    // Page errors from here on, as Playwright's pageerror would report them.
    await page.evaluate(() => {
      if (window.__problems) return;
      window.__problems = [];
      window.addEventListener('error', (e) => window.__problems.push(String(e.message)));
      window.addEventListener('unhandledrejection', (e) => window.__problems.push(String(e.reason?.stack ?? e.reason)));
    });
  };
  await loaded();
  const world = {
    page,
    session,
    bridge,
    root,
    home,
    // Files the test makes for the dialogs to pick.
    file(name, contents) {
      const path = join(home, name);
      if (contents !== undefined) writeFileSync(path, contents);
      return path;
    },
    // Reloads the page as a new page load (picked paths and permission answers are forgotten).
    async reload() {
      await session.send('POST', '/refresh', {});
      await loaded();
    },
    problems: () => page.evaluate(() => window.__problems),
    // A picture for people to look at, never a check: a snapshot that stalls is skipped.
    async screenshot(name) {
      mkdirSync(outputDir, { recursive: true });
      try {
        writeFileSync(join(outputDir, `${name}.png`), await session.screenshot());
      } catch (e) {
        console.log(`no screenshot ${name}: ${e.message}`);
      }
    },
    async close() {
      await session.close();
      for (let i = 0; running() && i < 100; i++) await sleep(50);
      if (running()) process.kill(pid, 'SIGKILL');
      driver.stop();
      manager?.kill('SIGTERM');
      // WebKit's helper processes end a moment after the program and may still write their
      // caches: try again for a while.
      for (let i = 0; ; i++) {
        try {
          rmSync(root, { recursive: true, force: true });
          break;
        } catch (e) {
          if (i > 50) throw e;
          await sleep(100);
        }
      }
    },
  };
  return world;
}

// A window for the whole test file, closed after it.
export async function windowForFile(options) {
  const world = await startWindow(options);
  after(async () => world.close());
  return world;
}
