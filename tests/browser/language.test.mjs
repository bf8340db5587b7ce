import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { localStorageOf, openPage, screenshot, startWorld } from './harness/index.mjs';
import { setUpThroughPage } from './harness/screens.mjs';

const PASSWORD = 'languages';
let carriedStorage;

const NEEDS = ['check_setup_status', 'setup_master_password', 'verify_master_password', 'get_settings', 'add_password', 'load_passwords'];
const world = await startWorld({ needs: NEEDS });
after(async () => {
  await world.close();
});

async function visit(page, tab, heading) {
  await page.getByRole('tab', { name: tab }).click();
  await page.getByRole('tab', { name: tab, selected: true }).waitFor();
  if (heading) await page.getByRole('heading', { name: heading }).first().waitFor();
}

test('each main screen in English, then in Chinese after the switch in the settings', { skip: world.skip }, async () => {
  const { page, context, problems } = await openPage(world.browser, world.bridge, { locale: 'en-US' });
  await setUpThroughPage(page, PASSWORD);
  assert.equal((await localStorageOf(page)).i18nextLng, 'en-US');
  await screenshot(page, 'dashboard-en');
  await visit(page, 'Vault', 'Vault');
  await screenshot(page, 'vault-en');
  await visit(page, 'Settings', 'General');
  await screenshot(page, 'settings-en');

  await page.getByLabel('Language').selectOption('zh-CN');
  await page.getByRole('tab', { name: '设置', selected: true }).waitFor();
  assert.equal((await localStorageOf(page)).i18nextLng, 'zh-CN');
  await screenshot(page, 'settings-zh');
  await visit(page, '操作面板');
  await page.getByText('密码数量').waitFor();
  await screenshot(page, 'dashboard-zh');
  await visit(page, '保险库', '保险库');
  await screenshot(page, 'vault-zh');

  carriedStorage = await localStorageOf(page);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the chosen language outlives a restart, whatever the web view prefers', { skip: world.skip }, async () => {
  await world.restart();
  const { page, context } = await openPage(world.browser, world.bridge, { locale: 'en-US', storage: carriedStorage });
  await page.getByRole('heading', { name: '欢迎回来' }).waitFor();
  await page.getByRole('button', { name: '解锁保险库' }).waitFor();
  await screenshot(page, 'login-zh');
  await context.close();
});

test('narrow windows get the bottom navigation, wider ones the header', { skip: world.skip }, async () => {
  for (const [width, mobile] of [
    [767, true],
    [768, false],
  ]) {
    const { page, context } = await openPage(world.browser, world.bridge, { viewport: { width, height: 800 } });
    await page.getByLabel('Master Password', { exact: true }).fill(PASSWORD);
    await page.getByRole('button', { name: 'Unlock Vault' }).click();
    const bottomItem = page.getByRole('button', { name: 'Dashboard' });
    const headerTab = page.getByRole('tab', { name: 'Dashboard' });
    if (mobile) {
      await bottomItem.waitFor();
      assert.equal(await headerTab.count(), 0);
      await bottomItem.click();
      await page.getByText('Password Count').waitFor();
      await screenshot(page, 'dashboard-mobile-en');
    } else {
      await headerTab.waitFor();
      assert.equal(await bottomItem.count(), 0);
    }
    await context.close();
  }
});

test('in a narrow window nothing hides under the bottom bar and the controls keep their shapes', { skip: world.skip }, async () => {
  const masterPassword = PASSWORD;
  if (!(await world.bridge.invoke('check_setup_status')).isInitialized) await world.bridge.invoke('setup_master_password', { password: PASSWORD });
  await world.bridge.invoke('verify_master_password', { password: PASSWORD });
  for (const website of ['narrow-a.example', 'narrow-b.example']) {
    await world.bridge.invoke('add_password', { password: { website, username: 'u', password: 'p', type: 'password' }, masterPassword });
  }
  const { page, context, problems } = await openPage(world.browser, world.bridge, { viewport: { width: 390, height: 800 }, locale: 'en-US' });
  await page.getByLabel('Master Password', { exact: true }).fill(PASSWORD);
  await page.getByRole('button', { name: 'Unlock Vault' }).click();
  const bar = page.locator('nav.bottom-nav');
  await bar.waitFor();
  const barTop = (await bar.boundingBox()).y;
  const toTheEnd = () => page.evaluate(() => document.querySelectorAll('.overflow-y-auto').forEach((el) => (el.scrollTop = el.scrollHeight)));
  const box = async (locator) => locator.boundingBox();

  await page.getByRole('article').last().waitFor();
  await toTheEnd();
  assert.ok((await box(page.getByRole('article').last())).y + (await box(page.getByRole('article').last())).height <= barTop, 'the last card clears the bar');

  await bar.getByRole('button').nth(3).click();
  const charset = page.getByLabel('Custom Charset');
  await charset.waitFor();
  await toTheEnd();
  const field = await box(charset);
  assert.ok(field.y + field.height <= barTop, `"Custom Charset" clears the bar (${field.y + field.height} > ${barTop})`);
  for (const control of await page.getByRole('switch').all()) {
    const { width, height } = await box(control);
    assert.ok(width > height + 8 && height <= 28, `a switch stays a pill (${width} × ${height})`);
  }

  await bar.getByRole('button').nth(2).click();
  const checkbox = page.getByRole('checkbox').first();
  await checkbox.waitFor();
  const { width, height } = await box(checkbox);
  assert.ok(width <= 24 && height <= 24, `a list check box stays a check box (${width} × ${height})`);
  assert.deepEqual(problems, []);
  await context.close();
});
