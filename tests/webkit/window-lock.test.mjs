// Lock on minimise in the real window, with a window manager in the X server. The page locks
// when it turns hidden; WebKitGTK turns it hidden when the window is minimised, and not when
// another window only covers it (checked by hand under openbox: a fully covered window's page
// stays visible), so the page's visibility tells minimising apart.
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { windowForFile } from './harness/index.mjs';
import { logInThroughPage, masterPasswordHeld } from '../browser/harness/screens.mjs';

const PASSWORD = 'window lock';
const world = await windowForFile({ windowManager: true });
const { page, session, bridge } = world;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

before(async () => {
  await bridge.invoke('setup_master_password', { password: PASSWORD });
});

// Minimises the window for a while (longer than the page's wait before it counts a hidden
// page as minimised), then brings it back.
async function minimiseAndRestore() {
  await session.minimize();
  await page.waitForFunction(() => document.visibilityState === 'hidden', null, { timeout: 10000 });
  await sleep(1000);
  await session.setRect({ width: 1200, height: 800 });
  await page.waitForFunction(() => document.visibilityState === 'visible', null, { timeout: 10000 });
}

for (const [onMinimize, locks] of [
  [true, true],
  [false, false],
]) {
  test(`with lock on minimise ${onMinimize ? 'on (the default)' : 'off'}, minimising ${locks ? 'locks the vault' : 'leaves the vault open'}`, async () => {
    const { settings } = await bridge.invoke('get_settings');
    await bridge.invoke('update_setting', { key: 'autoLock', value: { ...settings.autoLock, onMinimize } });
    await world.reload();
    await logInThroughPage(page, PASSWORD);
    // The page reads the stored switches right after the login; until they are in, none acts.
    await sleep(2000);
    await minimiseAndRestore();
    if (locks) {
      await page.getByRole('heading', { name: 'Welcome Back' }).waitFor();
      assert.equal(await masterPasswordHeld(page), '');
    } else {
      await page.getByRole('tab', { name: 'Vault', selected: true }).waitFor();
      assert.equal(await masterPasswordHeld(page), PASSWORD);
    }
    assert.deepEqual(await world.problems(), []);
  });
}
