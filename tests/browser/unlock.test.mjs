import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { localStorageOf, openPage, screenshot, startWorld } from './harness/index.mjs';
import { masterPasswordHeld, setUpThroughPage } from './harness/screens.mjs';

const PASSWORD = 'correct horse battery';

const NEEDS = ['check_setup_status', 'setup_master_password', 'verify_master_password', 'get_settings'];
const world = await startWorld({ needs: NEEDS });
after(async () => {
  await world.close();
});

test('first run: set-up creates the master password and lands on the dashboard', { skip: world.skip }, async () => {
  const { page, context, problems } = await openPage(world.browser, world.bridge);
  await page.getByRole('heading', { name: 'Set Master Password' }).waitFor();
  const start = page.getByRole('button', { name: 'Get Started' });
  assert.equal(await start.isDisabled(), true);

  await page.getByLabel('Master Password', { exact: true }).fill(PASSWORD);
  await page.getByLabel('Confirm Password', { exact: true }).fill(`${PASSWORD}!`);
  assert.equal(await start.isDisabled(), true, 'different texts keep the button disabled');

  await page.getByRole('button', { name: 'Show' }).first().click();
  assert.equal(await page.getByLabel('Master Password', { exact: true }).getAttribute('type'), 'text');

  await page.getByLabel('Confirm Password', { exact: true }).fill(PASSWORD);
  await screenshot(page, 'setup-en');
  await start.click();
  await page.getByRole('tab', { name: 'Dashboard', selected: true }).waitFor();
  await page.getByText('Password Count').waitFor();

  assert.equal(await masterPasswordHeld(page), PASSWORD);
  assert.ok(!JSON.stringify(await localStorageOf(page)).includes(PASSWORD), 'the password never reaches local storage');
  assert.deepEqual(problems, []);
  await context.close();
});

test('after a restart the vault opens with the right password only', { skip: world.skip }, async () => {
  await world.restart();
  const { page, context, problems } = await openPage(world.browser, world.bridge);
  await page.getByRole('heading', { name: 'Welcome Back' }).waitFor();
  const field = page.getByLabel('Master Password', { exact: true });
  const unlock = page.getByRole('button', { name: 'Unlock Vault' });

  await unlock.click();
  await page.getByRole('alert').getByText('Please enter master password').waitFor();

  await field.fill('not the password');
  await unlock.click();
  await page.getByRole('alert').getByText('Wrong password').waitFor();
  assert.equal(await field.inputValue(), 'not the password', 'the field keeps its text');
  assert.equal(await masterPasswordHeld(page), '');
  await screenshot(page, 'login-wrong-password-en');

  await field.fill(PASSWORD);
  await unlock.click();
  await page.getByRole('tab', { name: 'Vault', selected: true }).waitFor();
  await page.getByText('Vault is empty').waitFor();
  assert.equal(await masterPasswordHeld(page), PASSWORD);
  assert.deepEqual(problems, []);
  await context.close();
});
