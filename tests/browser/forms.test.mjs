import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from './harness/index.mjs';
import { choose, chooseImageFile, formsWorld, openAddForm, openVault, pasteInto, qrPng, save, valueBecomes } from './harness/entryForms.mjs';

const PASSWORD = 'forms pw';
const SECRET = 'JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP';
const NEEDS = ['check_setup_status', 'setup_master_password', 'verify_master_password', 'load_passwords', 'add_password', 'update_password', 'get_groups', 'add_group', 'get_settings', 'generate_password', 'update_setting'];
const forms = await formsWorld(PASSWORD, NEEDS, { workGroup: true });
const { world, storedBy } = forms;

test('a login and a one-time-code entry are added through the form and stored as entered', { skip: world.skip }, async () => {
  const { page, context, problems } = await openVault(world, PASSWORD);

  let form = await openAddForm(page);
  await form.getByLabel('Website/Name').fill('github.com');
  await form.getByLabel('Username/Identifier').fill('octo');
  await form.getByLabel('Password', { exact: true }).fill('Correct-Horse-9!');
  await pasteInto(form.getByLabel('URL (Optional)'), { text: '  https://github.com/session/LOGIN ' });
  await choose(form, 'Group (Optional)', 'Work');
  await form.getByText('Very Strong').waitFor();
  await screenshot(page, 'forms-add-password');
  await save(form, 'Save Record');
  const login = await storedBy('github.com');
  assert.deepEqual(
    [login.dataType, login.username, login.password, login.url, login.urlSuffix, login.showUrl, login.groupId, login.description],
    ['password', 'octo', 'Correct-Horse-9!', 'https://github.com/session', '/LOGIN', true, forms.group.id, 'github.com'],
  );

  // A QR image chosen as a file fills the secret and, from the key URI, site and notes.
  form = await openAddForm(page);
  await choose(form, 'Data Type', 'MFA Key');
  await form.getByLabel('Website/Name').fill('typed site');
  await chooseImageFile(page, form, await qrPng(`otpauth://totp/ACME:ann%40example.com?secret=${SECRET}&issuer=ACME%20Inc`));
  await valueBecomes(page, form.getByLabel('MFA Secret', { exact: true }), SECRET);
  assert.equal(await form.getByLabel('Website/Name').inputValue(), 'ACME Inc');
  assert.equal(await form.getByLabel('Notes').inputValue(), 'ACME Inc - ann@example.com');
  await form.getByRole('button', { name: 'Current code' }).filter({ hasText: /^\d{6}$/ }).waitFor();
  await screenshot(page, 'forms-add-mfa');
  await save(form, 'Save Record');
  const mfa = await storedBy('ACME Inc');
  assert.deepEqual([mfa.dataType, mfa.secret, mfa.notes, 'username' in mfa && mfa.username !== ''], ['mfa', SECRET, 'ACME Inc - ann@example.com', false]);

  assert.deepEqual(problems, []);
  await context.close();
});

test('Generate draws under the stored generator settings', { skip: world.skip }, async () => {
  const stored = { defaultLength: 10, includeUppercase: false, includeLowercase: true, includeNumbers: true, includeSymbols: false, excludeSimilar: true, customCharset: '' };
  await world.bridge.invoke('update_setting', { key: 'passwordGenerator', value: stored });
  const { page, context, problems } = await openVault(world, PASSWORD);
  const form = await openAddForm(page);
  await form.getByRole('button', { name: 'Generate' }).click();
  const field = form.getByLabel('Password', { exact: true });
  await page.waitForFunction((el) => el.value !== '', await field.elementHandle());
  assert.match(await field.inputValue(), /^[a-km-z2-9]{10}$/);
  await world.bridge.invoke('update_setting', { key: 'passwordGenerator', value: { ...stored, customCharset: 'xy' } });
  await form.getByRole('button', { name: 'Generate' }).click();
  await page.waitForFunction((el) => /^[xy]{10}$/.test(el.value), await field.elementHandle());
  assert.deepEqual(problems, []);
  await context.close();
});

test('the group list of a form opens in view, even at the foot of a short window', { skip: world.skip }, async () => {
  const { page, context, problems } = await openVault(world, PASSWORD);
  await page.setViewportSize({ width: 1200, height: 480 });
  const form = await openAddForm(page);
  // As a person meets it: the field just in sight at the foot of the form.
  const trigger = form.getByRole('button', { name: 'Group (Optional)' });
  await trigger.evaluate((el) => el.scrollIntoView({ block: 'end' }));
  await trigger.click();
  const list = form.getByRole('listbox', { name: 'Group (Optional)' });
  await list.waitFor();
  const inView = await list.evaluate((el) => {
    const shown = el.getBoundingClientRect();
    const pane = el.parentElement.closest('.overflow-y-auto').getBoundingClientRect();
    return shown.top >= pane.top - 1 && shown.bottom <= pane.bottom + 1;
  });
  assert.ok(inView, 'the whole list shows inside the form');
  assert.deepEqual(problems, []);
  await context.close();
});
