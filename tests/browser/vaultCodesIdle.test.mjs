// A vault of many one-time-code cards left alone: only panels on screen ask the host for
// codes, once per 30-second step, and a card scrolled into view gets its codes then.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, pauseClock, startWorld } from './harness/index.mjs';
import { logInThroughPage } from './harness/screens.mjs';
import { eventually } from './harness/transfer.mjs';
import { seedEntries } from './harness/vault.mjs';

const PASSWORD = 'idle-codes';
const COMMON = 'JBSWY3DPEHPK3PXP';
// The RFC 6238 seed "12345678901234567890" in Base32, only on the last card.
const SEED = 'GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ';
const COUNT = 300;
const entries = Array.from({ length: COUNT }, (_, i) => ({
  id: `otp${i + 1}`,
  type: 'mfa',
  dataType: 'mfa',
  website: `Site ${i + 1}`,
  username: `user${i + 1}`,
  secret: i + 1 === COUNT ? SEED : COMMON,
}));

const CODE_COMMANDS = new Set(['generate_totp', 'generate_next_totp']);
const world = await startWorld({
  needs: ['check_setup_status', 'setup_master_password', 'verify_master_password', 'load_passwords', 'process_import_with_resolution', 'generate_totp', 'generate_next_totp'],
});
before(async () => {
  if (world.skip) return;
  await world.bridge.invoke('setup_master_password', { password: PASSWORD });
  await seedEntries(world.bridge, PASSWORD, entries);
});
after(async () => world.close());

const setHostClock = async (unixSeconds) => {
  const reply = await fetch(`${world.bridge.url}/__test/clock`, {
    method: 'POST',
    headers: { 'X-Korvane-Test-Token': world.bridge.token },
    body: JSON.stringify({ unixSeconds }),
  });
  assert.equal(reply.status, 200, 'the bridge fixes its clock');
};
const codeCalls = async () => (await world.bridge.calls()).filter((c) => CODE_COMMANDS.has(c.cmd));

test('idle panels ask once per step and only on screen; a card scrolled into view asks then', { skip: world.skip }, async () => {
  const { page, context, problems } = await openPage(world.browser, world.bridge, { clock: true });
  await logInThroughPage(page, PASSWORD);
  await setHostClock(1111111109);
  await pauseClock(page);
  // Late in step 37037036 on the page; the panels' clock ticks at whole seconds, so the page
  // runs through a whole one and the panels on screen ask again.
  await page.clock.setSystemTime(1111111107_500);
  await page.clock.runFor(1000);
  const first = page.getByRole('article', { name: 'Site 1', exact: true });
  await first.getByRole('button', { name: 'Current code' }).filter({ hasText: /^\d{6}$/ }).waitFor();
  const last = page.getByRole('article', { name: `Site ${COUNT}` });
  await eventually(async () => (await page.getByRole('article').count()) === COUNT, { what: 'every card in the document', timeout: 60_000 });

  // The panels on screen, and how many of them show both their codes.
  const panelsOnScreen = () =>
    page.evaluate(() => {
      const panels = [...document.querySelectorAll('[role="progressbar"]')].filter((bar) => {
        const box = bar.getBoundingClientRect();
        return box.bottom > 0 && box.top < innerHeight && box.width > 0;
      });
      return { all: panels.length, answered: panels.filter((bar) => (bar.closest('[role="group"]')?.textContent.match(/\d{6}/g) ?? []).length >= 2).length };
    });
  const shown = await panelsOnScreen();
  assert.ok(shown.all > 0 && shown.all < 20, `${shown.all} panels on screen`);
  // Every panel on screen has its answers of that step, and the page has stopped asking,
  // before the quiet minute starts (a loaded machine draws and asks late).
  const panels = await eventually(async () => {
    const now = await panelsOnScreen();
    return now.answered === now.all && now;
  }, { what: 'every panel on screen to show its codes', timeout: 60_000 });
  const quiet = async () => {
    for (let seen = -1, now = (await codeCalls()).length; now !== seen; now = (await codeCalls()).length) {
      seen = now;
      await page.waitForTimeout(2000);
    }
  };
  await quiet();
  const onScreen = panels.all;

  // A minute alone: the page crosses two steps. The page's clock jumps through each half
  // minute at once, while the host's answers take real time, so the answers of one step are
  // waited for before the next: a panel that enters a step before its held next code has
  // come rightly asks the current one too.
  const before = (await codeCalls()).length;
  await page.clock.runFor(30_000);
  await quiet();
  await page.clock.runFor(30_000);
  await quiet();
  const idle = (await codeCalls()).slice(before);
  assert.ok(idle.length > 0, 'the panels on screen ask at the new steps');
  assert.ok(idle.length <= 2 * onScreen, `${idle.length} code calls for ${onScreen} panels over two steps: ${idle.map((c) => c.cmd).join(', ')}`);
  assert.ok(idle.every((c) => c.args.secret === COMMON), 'the last card asked nothing while off screen');

  // Scrolled into view, the last card asks its codes once and shows what the host answers.
  const asked = (await codeCalls()).length;
  await last.scrollIntoViewIfNeeded();
  const panel = last.getByRole('group', { name: 'TOTP Code' });
  await panel.getByText('081804', { exact: true }).waitFor();
  await panel.getByText(/^050471 \(\d+s\)$/).waitFor();
  const scrolled = (await codeCalls()).slice(asked).filter((c) => c.args.secret === SEED);
  assert.deepEqual(scrolled.map((c) => c.cmd).sort(), ['generate_next_totp', 'generate_totp']);
  assert.deepEqual(problems, []);
  await setHostClock(null);
  await context.close();
});
