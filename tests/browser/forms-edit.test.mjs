import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from './harness/index.mjs';
import { choose, formsWorld, openVault, pasteInto, qrPng, save, valueBecomes } from './harness/entryForms.mjs';

const PASSWORD = 'edit forms pw';
const SECRET = 'JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP';
const NEEDS = ['check_setup_status', 'setup_master_password', 'verify_master_password', 'load_passwords', 'add_password', 'update_password', 'get_groups', 'add_group'];
const forms = await formsWorld(PASSWORD, NEEDS, { workGroup: true });
const { world, storedBy } = forms;

test('an entry is edited through its card; a pasted QR image replaces the secret', { skip: world.skip }, async () => {
  const login = await world.bridge.invoke('add_password', {
    password: { website: 'edit.example', username: 'old-user', password: 'Old-pass-1', dataType: 'password', type: 'password', notes: 'kept' },
    masterPassword: PASSWORD,
  });
  const codes = await world.bridge.invoke('add_password', {
    password: { website: 'codes.example', secret: 'AAAAAAAAAAAAAAAAAAAAAAAAAA', dataType: 'mfa', type: 'mfa' },
    masterPassword: PASSWORD,
  });
  const { page, context, problems } = await openVault(world, PASSWORD);

  await page.getByRole('article', { name: 'edit.example' }).getByRole('button', { name: 'Edit' }).click();
  let form = page.getByRole('dialog', { name: 'Edit Record' });
  assert.equal(await form.getByLabel('Username/Identifier').inputValue(), 'old-user');
  await form.getByLabel('Username/Identifier').fill('new-user');
  await choose(form, 'Group (Optional)', 'Work');
  await screenshot(page, 'forms-edit-password');
  await save(form, 'Save Changes');
  const edited = await storedBy('edit.example');
  assert.deepEqual(
    [edited.id, edited.username, edited.password, edited.notes, edited.groupId, edited.createdAt],
    [login.id, 'new-user', 'Old-pass-1', 'kept', forms.group.id, login.createdAt],
  );

  await page.getByRole('article', { name: 'codes.example' }).getByRole('button', { name: 'Edit' }).click();
  form = page.getByRole('dialog', { name: 'Edit Record' });
  await pasteInto(form.getByLabel('MFA Secret', { exact: true }), { png: await qrPng(SECRET) });
  await valueBecomes(page, form.getByLabel('MFA Secret', { exact: true }), SECRET);
  await screenshot(page, 'forms-edit-mfa');
  await save(form, 'Save Changes');
  const recoded = await storedBy('codes.example');
  assert.deepEqual([recoded.id, recoded.secret, recoded.dataType], [codes.id, SECRET, 'mfa']);
  assert.deepEqual(problems, []);
  await context.close();
});
