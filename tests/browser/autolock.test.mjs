import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, pauseClock, startWorld } from './harness/index.mjs';
import { logInThroughPage, masterPasswordHeld } from './harness/screens.mjs';

const PASSWORD = 'lock me';
const MINUTE = 60_000;

const NEEDS = ['check_setup_status', 'setup_master_password', 'verify_master_password', 'get_settings', 'logout'];
const world = await startWorld({ needs: NEEDS });
before(async () => {
  if (world.skip) return;
  await world.bridge.invoke('setup_master_password', { password: PASSWORD });
});
after(async () => {
  await world.close();
});

// The commands the bridge received since `mark` calls had arrived.
const sentSince = async (mark) => (await world.bridge.calls()).slice(mark).map((c) => c.cmd);
const callCount = async () => (await world.bridge.calls()).length;

test('the vault locks itself after the idle time; activity puts it off', { skip: world.skip }, async () => {
  const mark = await callCount();
  const { page, context, problems } = await openPage(world.browser, world.bridge, { clock: true });
  await logInThroughPage(page, PASSWORD);
  const settings = await page.evaluate(() => window.api.getSettings());
  assert.equal(settings.settings.autoLock.enabled, true);
  const timeout = settings.settings.autoLock.timeout;
  assert.ok(timeout >= MINUTE);

  await pauseClock(page);
  await page.clock.runFor(timeout - 10_000);
  // A key press, not a mouse move: Chromium delivers moves with the next frame, so a move can
  // still be on its way when the clock runs on, while a key's dispatch waits for the page.
  await page.keyboard.press('Shift');
  // Past the first timer's end, short of the restarted one.
  await page.clock.runFor(timeout - 1000);
  assert.equal(await page.getByRole('tab', { name: 'Vault', selected: true }).count(), 1, 'activity restarted the timer');

  await page.clock.runFor(2000);
  await page.getByRole('heading', { name: 'Welcome Back' }).waitFor();
  assert.equal(await masterPasswordHeld(page), '');
  assert.ok((await sentSince(mark)).includes('logout'), 'the timer ends the host session too');
  await assert.rejects(world.bridge.invoke('load_passwords', { masterPassword: PASSWORD }), /not_authenticated/);
  assert.deepEqual(problems, []);
  await context.close();
});

test('minimising the window locks the vault while lock on minimise is on (the default)', { skip: world.skip }, async () => {
  const mark = await callCount();
  const { page, context, problems } = await openPage(world.browser, world.bridge);
  await logInThroughPage(page, PASSWORD);
  await page.evaluate(() => Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' }));
  // The switch acts once the settings have arrived, a moment after the vault shows.
  await page.waitForFunction(() => {
    document.dispatchEvent(new Event('visibilitychange'));
    return document.querySelector('h1')?.textContent === 'Welcome Back';
  }, null, { polling: 250 });
  assert.equal(await masterPasswordHeld(page), '');
  assert.ok((await sentSince(mark)).includes('logout'));
  assert.deepEqual(problems, []);
  await context.close();
});

test('logging out ends the host session and locks the page', { skip: world.skip }, async () => {
  const mark = await callCount();
  const { page, context } = await openPage(world.browser, world.bridge);
  await logInThroughPage(page, PASSWORD);
  await page.getByRole('button', { name: 'Logout' }).click();
  await page.getByRole('heading', { name: 'Welcome Back' }).waitFor();
  assert.equal(await masterPasswordHeld(page), '');
  assert.ok((await sentSince(mark)).includes('logout'));
  await context.close();
});
