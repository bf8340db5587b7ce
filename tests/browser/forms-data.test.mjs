import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, screenshot } from './harness/index.mjs';
import { logInThroughPage } from './harness/screens.mjs';
import { choose, formsWorld, openAddForm, openVault, save } from './harness/entryForms.mjs';

const PASSWORD = 'form kinds pw';
const NEEDS = ['check_setup_status', 'setup_master_password', 'verify_master_password', 'load_passwords', 'add_password', 'get_groups', 'get_settings'];
const { world, storedBy } = await formsWorld(PASSWORD, NEEDS);
const stored = async () => world.bridge.invoke('load_passwords', { masterPassword: PASSWORD });

test('entries of the three data kinds are added through the form and stored as entered', { skip: world.skip }, async () => {
  const { page, context, problems } = await openVault(world, PASSWORD);
  const dataKinds = [
    ['Base64 Data', 'base64', 'cert.pem', 'Base64 Data', 'base64Data', 'SGVsbG8sIEtvcnZhbmUh'],
    ['String', 'string', 'API key', 'String Data', 'stringData', 'sk-live-1234'],
    ['JSON', 'json', 'service.json', 'JSON Data', 'jsonData', '{"endpoint": "https://api.example.com", "retries": 3}'],
  ];
  for (const [kindLabel, kind, website, fieldLabel, key, value] of dataKinds) {
    const form = await openAddForm(page);
    await choose(form, 'Data Type', kindLabel);
    await form.getByLabel('Website/Name').fill(website);
    await form.getByLabel('Username/Identifier').fill(`${kind} user`);
    await form.getByLabel(fieldLabel).fill(value);
    await screenshot(page, `forms-add-${kind}`);
    await save(form, 'Save Record');
    const entry = await storedBy(website);
    assert.deepEqual([entry.dataType, entry.username, entry[key], entry.groupId], [kind, `${kind} user`, value, null], kind);
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test('the browser refuses to submit while a shown required input is empty', { skip: world.skip }, async () => {
  const { page, context } = await openVault(world, PASSWORD);
  const before = (await stored()).length;
  const form = await openAddForm(page);
  const missing = async () =>
    form.evaluate((dialog) => [...dialog.querySelectorAll('input, textarea')].filter((el) => el.validity.valueMissing).map((el) => el.labels?.[0]?.textContent));

  await form.getByRole('button', { name: 'Save Record' }).click();
  assert.deepEqual(await missing(), ['Website/Name', 'Username/Identifier', 'Password']);
  await form.getByLabel('Website/Name').fill('   ');
  await form.getByLabel('Username/Identifier').fill('someone');
  await choose(form, 'Data Type', 'MFA Key');
  await form.getByRole('button', { name: 'Save Record' }).click();
  assert.deepEqual(await missing(), ['MFA Secret']);
  await choose(form, 'Data Type', 'JSON');
  await form.getByRole('button', { name: 'Save Record' }).click();
  assert.deepEqual(await missing(), ['JSON Data']);
  assert.ok(await form.isVisible(), 'the form stays open');
  assert.equal((await stored()).length, before, 'nothing was sent');
  await context.close();
});

test('locking closes an open form and forgets what was typed in it', { skip: world.skip }, async () => {
  const { page, context } = await openPage(world.browser, world.bridge, { clock: true });
  await logInThroughPage(page, PASSWORD);
  const settings = await page.evaluate(() => window.api.getSettings());
  assert.equal(settings.settings.autoLock.enabled, true);
  const form = await openAddForm(page);
  await form.getByLabel('Password', { exact: true }).fill('typed before the lock');

  await page.clock.runFor(settings.settings.autoLock.timeout + 1000);
  await page.getByRole('heading', { name: 'Welcome Back' }).waitFor();
  assert.equal(await page.getByRole('dialog', { name: 'Add New Record' }).count(), 0);

  await logInThroughPage(page, PASSWORD);
  assert.equal(await page.getByRole('dialog', { name: 'Add New Record' }).count(), 0);
  const reopened = await openAddForm(page);
  assert.equal(await reopened.getByLabel('Password', { exact: true }).inputValue(), '');
  await context.close();
});
