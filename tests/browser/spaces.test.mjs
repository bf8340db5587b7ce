import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { localStorageOf, openPage, screenshot, startWorld } from './harness/index.mjs';
import { logInThroughPage, masterPasswordHeld, setUpThroughPage } from './harness/screens.mjs';

const FIRST = 'first vault';
const SECOND = 'second vault';

const NEEDS = ['check_setup_status', 'setup_master_password', 'verify_master_password', 'get_settings', 'logout', 'list_spaces', 'get_current_space', 'delete_space', 'restore_space', 'full_reset'];
const world = await startWorld({ needs: NEEDS });
before(async () => {
  if (world.skip) return;
  await world.bridge.invoke('setup_master_password', { password: FIRST });
  await world.bridge.invoke('logout');
});
after(async () => {
  await world.close();
});

const archivedList = (page) => page.getByRole('heading', { name: 'Archived Vaults' });

test('the forgotten-password road archives the vault and starts a new one', { skip: world.skip }, async () => {
  const { page, context, problems } = await openPage(world.browser, world.bridge);
  await page.getByRole('heading', { name: 'Welcome Back' }).waitFor();
  assert.equal(await archivedList(page).count(), 0, 'no archived vaults, no list');
  await page.evaluate(() => localStorage.setItem('cimbar_fps', '10'));

  await page.getByRole('button', { name: 'Having trouble? Forgot password?' }).click();
  const dialog = page.getByRole('dialog', { name: 'Forgot Master Password?' });
  await dialog.waitFor();
  await screenshot(page, 'login-forgot-en');
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  await dialog.waitFor({ state: 'detached' });

  await page.getByRole('button', { name: 'Having trouble? Forgot password?' }).click();
  await dialog.getByRole('button', { name: 'Create New Vault' }).click();
  await page.getByRole('heading', { name: 'Set Master Password' }).waitFor();
  assert.deepEqual(Object.keys(await localStorageOf(page)), ['i18nextLng'], 'the page storage was cleared and the language detected again');
  assert.equal(await masterPasswordHeld(page), '');

  await setUpThroughPage(page, SECOND);
  await page.getByRole('button', { name: 'Logout' }).click();
  await page.getByRole('heading', { name: 'Welcome Back' }).waitFor();
  // The archived list arrives with its own command after the login screen shows.
  await archivedList(page).waitFor();
  assert.equal(await archivedList(page).count(), 1);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the vault chooser switches back to the archived vault, which keeps its own password', { skip: world.skip }, async () => {
  const [archived] = await world.bridge.invoke('list_spaces');
  const shown = archived.replace('archive_', '');
  const { page, context } = await openPage(world.browser, world.bridge);
  await archivedList(page).waitFor();
  await screenshot(page, 'login-archived-en');

  await page.getByRole('button').filter({ hasText: shown }).click();
  const dialog = page.getByRole('dialog', { name: 'Switch Vault' });
  await Promise.all([page.waitForEvent('load'), dialog.getByRole('button', { name: 'Confirm' }).click()]);
  await page.getByRole('heading', { name: 'Welcome Back' }).waitFor();
  const current = await world.bridge.invoke('get_current_space');
  if (current !== 'default') await page.getByText(`Current Vault: ${current.replace('archive_', '')}`).waitFor();

  await page.getByLabel('Master Password', { exact: true }).fill(SECOND);
  await page.getByRole('button', { name: 'Unlock Vault' }).click();
  await page.getByRole('alert').getByText('Wrong password').waitFor();
  await page.getByLabel('Master Password', { exact: true }).fill('');
  await logInThroughPage(page, FIRST);
  await context.close();
});

test('deleting an archived vault asks first and hides the list once it is empty', { skip: world.skip }, async () => {
  const { page, context } = await openPage(world.browser, world.bridge);
  await archivedList(page).waitFor();
  const names = await world.bridge.invoke('list_spaces');
  assert.equal(names.length, 1);
  const shown = names[0].replace('archive_', '');

  await page.getByRole('button', { name: `Delete ${shown}` }).click();
  const dialog = page.getByRole('dialog', { name: 'Delete' });
  await dialog.getByText(`Delete the vault [${shown}] for good?`).waitFor();
  await dialog.getByText('This cannot be undone: every password in it will be lost.').waitFor();
  await dialog.getByRole('button', { name: 'Delete' }).click();
  await dialog.waitFor({ state: 'detached' });
  await archivedList(page).waitFor({ state: 'detached' });
  assert.deepEqual(await world.bridge.invoke('list_spaces'), []);
  await context.close();
});
