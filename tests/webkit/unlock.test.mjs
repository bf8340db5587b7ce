// First set-up, login and locking in the real window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { windowForFile } from './harness/index.mjs';
import { logInThroughPage, masterPasswordHeld, setUpThroughPage } from '../browser/harness/screens.mjs';

const PASSWORD = 'correct horse battery';
const world = await windowForFile();
const { page } = world;

test('first set-up creates the master password in the real window', async () => {
  await setUpThroughPage(page, PASSWORD);
  assert.equal((await world.bridge.invoke('check_setup_status')).isInitialized, true);
  await world.screenshot('setup-done');
});

test('after a reload a wrong password is refused and the right one opens the vault', async () => {
  await world.reload();
  await page.getByRole('heading', { name: 'Welcome Back' }).waitFor();
  await page.getByLabel('Master Password', { exact: true }).fill('not the password');
  await page.getByRole('button', { name: 'Unlock Vault' }).click();
  await page.getByRole('alert').waitFor();
  assert.equal(await masterPasswordHeld(page), '');
  await page.getByRole('heading', { name: 'Welcome Back' }).waitFor();

  await logInThroughPage(page, PASSWORD);
  assert.equal(await masterPasswordHeld(page), PASSWORD);
  assert.deepEqual(await world.problems(), []);
});
