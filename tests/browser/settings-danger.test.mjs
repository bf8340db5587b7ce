import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { localStorageOf, openPage, screenshot, startWorld } from './harness/index.mjs';
import { animationsDone, logInThroughPage } from './harness/screens.mjs';

const PASSWORD = 'danger pw';
const NEEDS = [
  'check_setup_status',
  'setup_master_password',
  'verify_master_password',
  'get_settings',
  'update_setting',
  'reset_settings',
  'add_password',
  'load_passwords',
  'clear_passwords',
  'full_reset',
  'list_spaces',
];
const world = await startWorld({ needs: NEEDS });
after(async () => {
  await world.close();
});

// Each test starts from a set-up vault with one entry and the default settings.
async function freshVault() {
  const status = await world.bridge.invoke('check_setup_status');
  if (!status.isInitialized) await world.bridge.invoke('setup_master_password', { password: PASSWORD });
  else await world.bridge.invoke('verify_master_password', { password: PASSWORD });
  const entries = await world.bridge.invoke('load_passwords', { masterPassword: PASSWORD });
  if (entries.length === 0) {
    await world.bridge.invoke('add_password', { password: { website: 'keep.example.com', username: 'ann', password: 'p' }, masterPassword: PASSWORD });
  }
  await world.bridge.invoke('reset_settings');
  await world.bridge.invoke('logout');
}

const isCall = (response, cmd) =>
  response.url().endsWith('/__ipc') && JSON.parse(response.request().postData() ?? '{}').cmd === cmd;

// Queues one answer per native message box that `action` leads to, and gives back the
// texts of those boxes once all of them were answered.
async function answeredMessages(page, answers, action) {
  for (const answer of answers) await world.bridge.answerDialog('message', answer);
  let seen = 0;
  const answered = page.waitForResponse((r) => isCall(r, 'plugin:dialog|message') && ++seen === answers.length);
  await action();
  await answered;
  const messages = (await world.bridge.dialogs()).filter((d) => d.kind === 'message');
  return messages.slice(-answers.length).map((d) => d.args.message);
}

async function openSettings(options) {
  await freshVault();
  const opened = await openPage(world.browser, world.bridge, options);
  await logInThroughPage(opened.page, PASSWORD);
  await opened.page.getByRole('tab', { name: 'Settings' }).click();
  await opened.page.getByRole('heading', { name: 'General', level: 2 }).waitFor();
  return opened;
}

const categories = (page) => page.getByRole('navigation', { name: 'Categories' }).getByRole('button');

async function openDangerZone(page) {
  await page.getByRole('switch', { name: 'Hide Sensitive Buttons' }).click();
  await page.getByRole('button', { name: 'Danger Zone' }).click();
  await page.getByRole('heading', { name: 'Danger Zone', level: 2 }).waitFor();
}

const dangerBox = (page, name) => page.getByRole('region', { name, exact: true });

test('the danger zone is listed only while sensitive buttons are shown', { skip: world.skip }, async () => {
  const { page, context, problems } = await openSettings();
  assert.deepEqual(await categories(page).allTextContents(), ['General', 'Reset Master Password']);
  await openDangerZone(page);
  assert.deepEqual(await categories(page).allTextContents(), ['General', 'Reset Master Password', 'Danger Zone']);
  await animationsDone(page);
  await screenshot(page, 'settings-danger-en');
  await page.getByRole('button', { name: 'General' }).click();
  // The page shows the change before the host has stored it: wait for the host's answer.
  const stored = page.waitForResponse((r) => isCall(r, 'update_setting'));
  await page.getByRole('switch', { name: 'Hide Sensitive Buttons' }).click();
  await categories(page).getByText('Danger Zone').waitFor({ state: 'detached' });
  await stored;
  assert.equal((await world.bridge.invoke('get_settings')).settings.ui.hideSensitiveButtons, true);
  assert.deepEqual(problems, []);
  await context.close();
});

test('clearing all entries needs the exact words, then empties the vault and logs out', { skip: world.skip }, async () => {
  const { page, context } = await openSettings();
  await openDangerZone(page);
  await dangerBox(page, 'Clear All Passwords').getByRole('button').click();
  const dialog = page.getByRole('dialog', { name: 'Danger Operation Warning' });
  const input = dialog.getByLabel('Type "DELETE ALL" to confirm');
  await input.waitFor();
  assert.equal(await input.evaluate((el) => el === document.activeElement), true, 'the input has the focus');
  assert.equal(await dialog.getByRole('button', { name: 'Confirm Delete' }).isDisabled(), true);
  await animationsDone(page);
  await screenshot(page, 'settings-danger-typed-en');

  for (const typed of ['delete all', 'DELETE ALL ']) {
    await input.fill(typed);
    const texts = await answeredMessages(page, [true], () => dialog.getByRole('button', { name: 'Confirm Delete' }).click());
    assert.deepEqual(texts, ['Type "DELETE ALL" to confirm'], `"${typed}" is refused`);
    assert.equal(await dialog.count(), 1, 'the dialog stays open');
  }
  assert.equal((await world.bridge.invoke('load_passwords', { masterPassword: PASSWORD })).length, 1, 'nothing was cleared yet');

  await input.fill('DELETE ALL');
  assert.deepEqual(await answeredMessages(page, [true], () => input.press('Enter')), ['All passwords cleared']);
  await page.getByRole('heading', { name: 'Welcome Back' }).waitFor();
  assert.equal(await page.evaluate(() => window.__masterPassword), '');
  assert.equal(await world.bridge.invoke('verify_master_password', { password: PASSWORD }), true);
  assert.deepEqual(await world.bridge.invoke('load_passwords', { masterPassword: PASSWORD }), []);
  await context.close();
});

test('reset settings asks first and brings the defaults back', { skip: world.skip }, async () => {
  const { page, context } = await openSettings();
  await openDangerZone(page);
  await world.bridge.invoke('update_setting', { key: 'passwordGenerator', value: { defaultLength: 40 } });

  const question = await answeredMessages(page, [false], () => dangerBox(page, 'Reset Settings').getByRole('button').click());
  assert.deepEqual(question, ['Are you sure you want to reset all settings to defaults? This action cannot be undone.']);
  assert.equal((await world.bridge.invoke('get_settings')).settings.passwordGenerator.defaultLength, 40, 'a "no" changes nothing');

  const done = await answeredMessages(page, [true, true], () => dangerBox(page, 'Reset Settings').getByRole('button').click());
  assert.equal(done[1], 'Settings have been reset successfully');
  const stored = (await world.bridge.invoke('get_settings')).settings;
  assert.equal(stored.passwordGenerator.defaultLength, 16);
  assert.equal(stored.ui.hideSensitiveButtons, true);
  await page.getByRole('heading', { name: 'General', level: 2 }).waitFor();
  assert.deepEqual(await categories(page).allTextContents(), ['General', 'Reset Master Password']);
  assert.equal(await page.getByLabel('Default Password Length').inputValue(), '16');
  await context.close();
});

test('reset app asks first, then forgets the page preferences and locks', { skip: world.skip }, async () => {
  const { page, context } = await openSettings({ storage: { i18nextLng: 'en', cimbar_fps: '10' } });
  await openDangerZone(page);
  const question = await answeredMessages(page, [false], () => dangerBox(page, 'Reset App').getByRole('button').click());
  assert.deepEqual(question, [
    "Are you sure you want to reset the app? This window's own preferences (language, barcode transfer options) are cleared and the vault locks; your entries and settings stay.",
  ]);
  assert.equal(await page.getByRole('heading', { name: 'Danger Zone', level: 2 }).count(), 1);

  await world.bridge.answerDialog('message', true);
  await Promise.all([page.waitForEvent('load'), dangerBox(page, 'Reset App').getByRole('button').click()]);
  await page.getByRole('heading', { name: 'Welcome Back' }).waitFor();
  assert.equal((await localStorageOf(page)).cimbar_fps, undefined);
  assert.equal((await world.bridge.invoke('check_setup_status')).isInitialized, true, 'the vault stays');
  await assert.rejects(world.bridge.invoke('load_passwords', { masterPassword: PASSWORD }), /not_authenticated/, 'the host session ended');
  await context.close();
});

test('the password category reports that the master password cannot be changed', { skip: world.skip }, async () => {
  const { page, context } = await openSettings();
  await page.getByRole('button', { name: 'Reset Master Password' }).click();
  const fill = async (current, next, confirmation) => {
    await page.getByLabel('Current Master Password').fill(current);
    await page.getByLabel('New Master Password').fill(next);
    await page.getByLabel('Confirm New Password').fill(confirmation);
  };
  const cases = [
    ['different new texts', ['a', 'b', 'c'], 'The new passwords do not match'],
    ['an empty new text', ['a', '', ''], 'The new password cannot be empty'],
    ['a matching new text', [PASSWORD, 'n', 'n'], 'Failed to change the master password: This feature is not available yet'],
  ];
  for (const [name, fields, expected] of cases) {
    await fill(...fields);
    const texts = await answeredMessages(page, [true], () => page.getByRole('button', { name: 'Reset Password' }).click());
    assert.deepEqual(texts, [expected], name);
  }
  assert.equal(await world.bridge.invoke('verify_master_password', { password: PASSWORD }), true, 'the password is unchanged');
  await context.close();
});

test('the full reset runs only after both confirmations and ends in set-up', { skip: world.skip }, async () => {
  const { page, context } = await openSettings();
  await openDangerZone(page);
  const box = dangerBox(page, 'Reset All Data');
  await box.getByText('Extremely Dangerous').waitFor();
  await box.getByRole('button').click();
  const first = page.getByRole('dialog', { name: 'Reset All Data' });
  await first.getByRole('button', { name: 'Cancel' }).click();
  await first.waitFor({ state: 'detached' });

  await box.getByRole('button').click();
  await first.getByRole('button', { name: 'Continue' }).click();
  const second = page.getByRole('dialog', { name: 'Confirm New Vault' });
  await second.waitFor();
  await animationsDone(page);
  await screenshot(page, 'settings-danger-reset-en');
  await second.getByRole('button', { name: 'Cancel' }).click();
  await second.waitFor({ state: 'detached' });
  assert.deepEqual(await world.bridge.invoke('list_spaces'), [], 'cancelling archives nothing');

  await box.getByRole('button').click();
  await first.getByRole('button', { name: 'Continue' }).click();
  await Promise.all([page.waitForEvent('load'), second.getByRole('button', { name: 'Create New Vault' }).click()]);
  await page.getByRole('heading', { name: 'Set Master Password' }).waitFor();
  assert.equal((await world.bridge.invoke('check_setup_status')).isInitialized, false);
  assert.equal((await world.bridge.invoke('list_spaces')).length, 1, 'the old vault was archived');
  assert.equal(await page.evaluate(() => window.__masterPassword), '');
  await context.close();
});

test('the danger zone in Chinese', { skip: world.skip }, async () => {
  await freshVault();
  const { page, context } = await openPage(world.browser, world.bridge, { storage: { i18nextLng: 'zh-CN' } });
  await page.getByLabel('主密码', { exact: true }).fill(PASSWORD);
  await page.getByRole('button', { name: '解锁保险库' }).click();
  await page.getByRole('tab', { name: '设置' }).click();
  await page.getByRole('switch', { name: '隐藏敏感按钮' }).click();
  await page.getByRole('button', { name: '危险操作' }).click();
  await page.getByRole('heading', { name: '危险操作', level: 2 }).waitFor();
  await animationsDone(page);
  await screenshot(page, 'settings-danger-zh');
  await dangerBox(page, '清除所有密码').getByRole('button').click();
  await page.getByRole('dialog', { name: '危险操作警告' }).waitFor();
  await animationsDone(page);
  await screenshot(page, 'settings-danger-typed-zh');
  await context.close();
});
