import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { localStorageOf, openPage, screenshot, startWorld } from './harness/index.mjs';
import { setUpThroughPage } from './harness/screens.mjs';

const PASSWORD = 'languages';
let carriedStorage;

const NEEDS = ['check_setup_status', 'setup_master_password', 'verify_master_password', 'get_settings'];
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
    const bottomItem = page.getByRole('button', { name: '操作面板' });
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
