import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { openPage, repoRoot, screenshot, startWorld } from './harness/index.mjs';
import { logInThroughPage } from './harness/screens.mjs';

const QRCode = createRequire(join(repoRoot, 'ui', 'package.json'))('qrcode');

const PASSWORD = 'forms pw';
const SECRET = 'JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP';
const NEEDS = ['check_setup_status', 'setup_master_password', 'verify_master_password', 'load_passwords', 'add_password', 'update_password', 'get_groups', 'add_group', 'get_settings', 'generate_password'];
const world = await startWorld({ needs: NEEDS });
let workGroup;
before(async () => {
  if (world.skip) return;
  await world.bridge.invoke('setup_master_password', { password: PASSWORD });
  workGroup = await world.bridge.invoke('add_group', { name: 'Work', color: '#EF4444', icon: 'Finance/wallet-fill', iconColor: '#ffffff' });
});
after(async () => world.close());

const stored = async () => world.bridge.invoke('load_passwords', { masterPassword: PASSWORD });
const storedBy = async (website) => (await stored()).find((e) => e.website === website);
const qrPng = (text) => QRCode.toBuffer(text, { type: 'png', width: 240, margin: 2 });

async function openVault() {
  const { page, context, problems } = await openPage(world.browser, world.bridge, { viewport: { width: 1200, height: 900 } });
  await logInThroughPage(page, PASSWORD);
  return { page, context, problems };
}

async function openAddForm(page) {
  await page.getByRole('button', { name: 'Add', exact: true }).first().click();
  const form = page.getByRole('dialog', { name: 'Add New Record' });
  await form.waitFor();
  return form;
}

async function choose(form, selectLabel, optionText) {
  await form.getByRole('button', { name: selectLabel }).click();
  await form.getByRole('listbox', { name: selectLabel }).getByRole('option', { name: optionText, exact: true }).click();
}

// Pastes clipboard content into an input the way the browser delivers a paste.
async function pasteInto(locator, { text, png }) {
  await locator.evaluate(
    (input, { text, png }) => {
      const data = new DataTransfer();
      if (text !== undefined) data.setData('text/plain', text);
      if (png) data.items.add(new File([Uint8Array.from(atob(png), (c) => c.charCodeAt(0))], 'qr.png', { type: 'image/png' }));
      input.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    },
    { text, png: png?.toString('base64') },
  );
}

async function chooseImageFile(page, form, png) {
  const chooser = page.waitForEvent('filechooser');
  await form.getByRole('button', { name: 'Select Image' }).click();
  await (await chooser).setFiles({ name: 'qr.png', mimeType: 'image/png', buffer: png });
}

async function valueBecomes(page, locator, expected) {
  await page.waitForFunction(([input, value]) => input.value === value, [await locator.elementHandle(), expected]);
}

async function save(page, form, label) {
  await form.getByRole('button', { name: label }).click();
  await form.waitFor({ state: 'detached' });
}

test('an entry of each kind is added through the form and stored as entered', { skip: world.skip }, async () => {
  const { page, context, problems } = await openVault();

  let form = await openAddForm(page);
  await form.getByLabel('Website/Name').fill('github.com');
  await form.getByLabel('Username/Identifier').fill('octo');
  await form.getByLabel('Password', { exact: true }).fill('Correct-Horse-9!');
  await pasteInto(form.getByLabel('URL (Optional)'), { text: '  https://github.com/session/LOGIN ' });
  await choose(form, 'Group (Optional)', 'Work');
  await form.getByText('Very Strong').waitFor();
  await screenshot(page, 'forms-add-password');
  await save(page, form, 'Save Record');
  const login = await storedBy('github.com');
  assert.deepEqual(
    [login.dataType, login.username, login.password, login.url, login.urlSuffix, login.showUrl, login.groupId, login.description],
    ['password', 'octo', 'Correct-Horse-9!', 'https://github.com/session', '/LOGIN', true, workGroup.id, 'github.com'],
  );

  // A QR image chosen as a file fills the secret and, from the key URI, site and notes.
  form = await openAddForm(page);
  await choose(form, 'Data Type', 'MFA Key');
  await form.getByLabel('Website/Name').fill('typed site');
  await chooseImageFile(page, form, await qrPng(`otpauth://totp/ACME:ann%40example.com?secret=${SECRET}&issuer=ACME%20Inc`));
  await valueBecomes(page, form.getByLabel('MFA Secret'), SECRET);
  assert.equal(await form.getByLabel('Website/Name').inputValue(), 'ACME Inc');
  assert.equal(await form.getByLabel('Notes').inputValue(), 'ACME Inc - ann@example.com');
  await form.getByRole('button', { name: '当前验证码' }).filter({ hasText: /^\d{6}$/ }).waitFor();
  await screenshot(page, 'forms-add-mfa');
  await save(page, form, 'Save Record');
  const mfa = await storedBy('ACME Inc');
  assert.deepEqual([mfa.dataType, mfa.secret, mfa.notes, 'username' in mfa && mfa.username !== ''], ['mfa', SECRET, 'ACME Inc - ann@example.com', false]);

  const dataKinds = [
    ['Base64 Data', 'base64', 'cert.pem', 'Base64 Data', 'base64Data', 'SGVsbG8sIEtvcnZhbmUh'],
    ['String', 'string', 'API key', 'String Data', 'stringData', 'sk-live-1234'],
    ['JSON', 'json', 'service.json', 'JSON Data', 'jsonData', '{"endpoint": "https://api.example.com", "retries": 3}'],
  ];
  for (const [kindLabel, kind, website, fieldLabel, key, value] of dataKinds) {
    form = await openAddForm(page);
    await choose(form, 'Data Type', kindLabel);
    await form.getByLabel('Website/Name').fill(website);
    await form.getByLabel('Username/Identifier').fill(`${kind} user`);
    await form.getByLabel(fieldLabel).fill(value);
    await screenshot(page, `forms-add-${kind}`);
    await save(page, form, 'Save Record');
    const entry = await storedBy(website);
    assert.deepEqual([entry.dataType, entry.username, entry[key], entry.groupId], [kind, `${kind} user`, value, null], kind);
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test('the browser refuses to submit while a shown required input is empty', { skip: world.skip }, async () => {
  const { page, context } = await openVault();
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
