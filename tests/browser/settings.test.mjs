import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { openPage, pauseClock, screenshot, startWorld } from './harness/index.mjs';
import { animationsDone, logInThroughPage } from './harness/screens.mjs';

const PASSWORD = 'settings pw';
const MINUTE = 60_000;

const NEEDS = ['check_setup_status', 'setup_master_password', 'verify_master_password', 'get_settings', 'update_setting', 'reset_settings', 'get_app_info'];
const world = await startWorld({ needs: NEEDS });
before(async () => {
  if (world.skip) return;
  await world.bridge.invoke('setup_master_password', { password: PASSWORD });
});
after(async () => {
  await world.close();
});

const hostSettings = async () => (await world.bridge.invoke('get_settings')).settings;

// The reply to the next call of `cmd` the page sends; start waiting before the action.
const nextReply = (page, cmd) =>
  page.waitForResponse((r) => r.url().endsWith('/__ipc') && JSON.parse(r.request().postData() ?? '{}').cmd === cmd);

async function changed(page, action) {
  const reply = nextReply(page, 'update_setting');
  await action();
  return (await reply).json();
}

async function openSettings(options) {
  await world.bridge.invoke('reset_settings');
  const opened = await openPage(world.browser, world.bridge, options);
  await logInThroughPage(opened.page, PASSWORD);
  await opened.page.getByRole('tab', { name: 'Settings' }).click();
  await opened.page.getByRole('heading', { name: 'General', level: 2 }).waitFor();
  return opened;
}

const control = (page, name) => page.getByLabel(name, { exact: true });

test('each switch of the general category writes its field and shows the stored value', { skip: world.skip }, async () => {
  const { page, context, problems } = await openSettings();
  await page.getByText('korvane v2.0.11').waitFor();
  await animationsDone(page);
  await screenshot(page, 'settings-general-en');
  const cases = [
    ['Hide Sensitive Buttons', (s) => s.ui.hideSensitiveButtons],
    ['Show Password Strength', (s) => s.ui.showPasswordStrength],
    ['Enable Pagination', (s) => s.ui.pagination.enabled],
    ['Uppercase (A-Z)', (s) => s.passwordGenerator.includeUppercase],
    ['Lowercase (a-z)', (s) => s.passwordGenerator.includeLowercase],
    ['Numbers (0-9)', (s) => s.passwordGenerator.includeNumbers],
    ['Symbols (!@#$)', (s) => s.passwordGenerator.includeSymbols],
    ['Exclude similar characters (0/O, 1/l)', (s) => s.passwordGenerator.excludeSimilar],
  ];
  for (const [name, field] of cases) {
    const before = field(await hostSettings());
    const sw = page.getByRole('switch', { name, exact: true });
    assert.equal(await sw.getAttribute('aria-checked'), String(before), `${name} shows the stored value`);
    const envelope = await changed(page, () => sw.click());
    assert.equal(envelope.ok, true, name);
    assert.equal(field(await hostSettings()), !before, `${name} is stored toggled`);
    assert.equal(await sw.getAttribute('aria-checked'), String(!before));
  }
  const stored = await hostSettings();
  assert.equal(stored.ui.theme, 'system', 'fields the page does not edit travel unchanged');
  assert.equal(stored.ui.pagination.pageSize, 20);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the inputs store what was typed, within or beyond their spinner limits', { skip: world.skip }, async () => {
  const { page, context } = await openSettings();
  await changed(page, () => page.getByRole('switch', { name: 'Enable Pagination' }).click());
  const pageSize = control(page, 'Items per Page');
  const length = control(page, 'Default Password Length');
  const cases = [
    ['0 items per page', pageSize, '0', (s) => s.ui.pagination.pageSize, 0, '20'],
    ['250 items per page', pageSize, '250', (s) => s.ui.pagination.pageSize, 250, '250'],
    ['length 2', length, '2', (s) => s.passwordGenerator.defaultLength, 2, '2'],
    ['length 300', length, '300', (s) => s.passwordGenerator.defaultLength, 300, '300'],
  ];
  for (const [name, input, typed, field, stored, shown] of cases) {
    await changed(page, () => input.fill(typed));
    assert.equal(field(await hostSettings()), stored, name);
    assert.equal(await input.inputValue(), shown, `${name} shows ${shown}`);
  }

  await changed(page, () => control(page, 'Card Sorting Mode').selectOption({ label: 'Username' }));
  assert.equal((await hostSettings()).ui.cardOrder, 'username');

  const charset = page.getByLabel('Custom Charset');
  for (const ch of 'xyz') await changed(page, () => charset.press(ch));
  assert.equal((await hostSettings()).passwordGenerator.customCharset, 'xyz', 'every keystroke is written');
  await context.close();
});

test('a change the host refuses is rolled back on screen', { skip: world.skip }, async () => {
  const { page, context } = await openSettings();
  const length = control(page, 'Default Password Length');
  await changed(page, () => length.fill('24'));

  // An emptied length goes out as null, which the host refuses.
  const refused = await changed(page, () => length.fill(''));
  assert.equal(refused.ok, false);
  assert.match(refused.error, /^apply_setting_failed: invalid_passwordGenerator_format/);
  await page.waitForFunction((input) => input.value === '24', await length.elementHandle());
  assert.equal((await hostSettings()).passwordGenerator.defaultLength, 24);

  // A folder where the settings file belongs makes the write itself fail.
  const settingsFile = join(world.home.dataDir, 'settings.json');
  rmSync(settingsFile, { force: true });
  mkdirSync(settingsFile);
  try {
    const sw = page.getByRole('switch', { name: 'Show Password Strength' });
    const failed = await changed(page, () => sw.click());
    assert.equal(failed.ok, false);
    await page.waitForFunction((button) => button.getAttribute('aria-checked') === 'true', await sw.elementHandle());
  } finally {
    rmSync(settingsFile, { recursive: true, force: true });
  }
  assert.equal((await hostSettings()).ui.showPasswordStrength, true);
  await context.close();
});

test('the lock timeout choices store minutes and the vault locks after the chosen time', { skip: world.skip }, async () => {
  const { page, context, problems } = await openSettings({ clock: true });
  const timeout = control(page, 'Lock Timeout');
  assert.equal(await timeout.inputValue(), '30', 'the default 1800000 shows as 30 minutes');
  assert.deepEqual(await timeout.getByRole('option').allTextContents(), ['1 Minute', '5 Minutes', '15 Minute', '30 Minute', '1 Hour', 'Never']);

  await changed(page, () => timeout.selectOption({ label: 'Never' }));
  assert.deepEqual([(await hostSettings()).autoLock.enabled, (await hostSettings()).autoLock.timeout], [true, 0]);
  const autoLock = page.getByRole('switch', { name: 'Auto Lock' });
  await changed(page, () => autoLock.click());
  assert.equal(await timeout.count(), 0, 'no timeout choice while auto-lock is off');
  await changed(page, () => autoLock.click());
  assert.deepEqual((await hostSettings()).autoLock, { enabled: true, timeout: 300_000, onMinimize: true, onBlur: false });
  assert.equal(await timeout.inputValue(), '5');

  // From here only runFor moves the page clock: the host's answers take real time.
  await pauseClock(page);
  await changed(page, () => timeout.selectOption({ label: '1 Minute' }));
  assert.equal((await hostSettings()).autoLock.timeout, MINUTE);
  await page.clock.runFor(MINUTE - 1000);
  assert.equal(await page.getByRole('heading', { name: 'Welcome Back' }).count(), 0);
  await page.clock.runFor(2000);
  await page.getByRole('heading', { name: 'Welcome Back' }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test('a stored timeout between the choices matches none of them', { skip: world.skip }, async () => {
  const { page, context } = await openSettings();
  await world.bridge.invoke('update_setting', { key: 'autoLock', value: { enabled: true, timeout: 120_000 } });
  await page.getByRole('button', { name: 'Logout' }).click();
  await logInThroughPage(page, PASSWORD);
  await page.getByRole('tab', { name: 'Settings' }).click();
  const timeout = control(page, 'Lock Timeout');
  assert.equal(await timeout.inputValue(), '2');
  assert.equal(await timeout.evaluate((select) => select.selectedOptions[0]?.textContent ?? ''), '', 'no choice is shown');
  await context.close();
});

test('the language choice switches the interface and is remembered', { skip: world.skip }, async () => {
  const { page, context } = await openSettings();
  await control(page, 'Language').selectOption('zh-CN');
  await page.getByRole('heading', { name: '常规', level: 2 }).waitFor();
  assert.equal(await page.evaluate(() => localStorage.getItem('i18nextLng')), 'zh-CN');
  await animationsDone(page);
  await screenshot(page, 'settings-general-zh');
  await page.getByRole('button', { name: '重置主密码' }).click();
  await page.getByRole('heading', { name: '重置主密码', level: 2 }).waitFor();
  await animationsDone(page);
  await screenshot(page, 'settings-password-zh');
  await page.getByRole('button', { name: '常规' }).click();
  await control(page, '语言').selectOption('en');
  await page.getByRole('button', { name: 'Reset Master Password' }).click();
  await page.getByRole('heading', { name: 'Reset Master Password', level: 2 }).waitFor();
  await animationsDone(page);
  await screenshot(page, 'settings-password-en');
  await context.close();
});
