// The vault list against the real core: cards of every kind, copying with usage counts,
// deleting with confirmation, search, card order, and the group filter.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, screenshot, startWorld } from './harness/index.mjs';
import { logInThroughPage } from './harness/screens.mjs';
import { seedEntries, setUiSettings, storedEntries } from './harness/vault.mjs';

const PASSWORD = 'vault list';
const kind = (type, fields) => ({ type, dataType: type, ...fields });
const ENTRIES = [
  kind('password', { id: 'pw', website: 'GitHub', username: 'octo', password: 'hunter2', url: 'https://github.com', urlSuffix: '/login', showUrl: true, notes: 'work account', usageCount: 3 }),
  kind('mfa', { id: 'mfa', website: 'Google', username: 'ann@example.com', secret: 'JBSWY3DPEHPK3PXP', usageCount: 1 }),
  kind('base64', { id: 'b64', website: 'Certificate', username: 'deploy', base64Data: 'SGVsbG8sIEtvcnZhbmUh', usageCount: 5 }),
  kind('string', { id: 'str', website: 'API Key', username: 'ci', stringData: 'sk-test-123', usageCount: 0 }),
  kind('json', { id: 'json', website: 'Service config', username: 'svc', jsonData: '{"port":8080,"debug":false}', usageCount: 2 }),
];

const NEEDS = ['check_setup_status', 'setup_master_password', 'verify_master_password', 'load_passwords', 'process_import_with_resolution', 'get_groups', 'increment_usage_count', 'delete_password', 'move_passwords_to_group'];
const world = await startWorld({ needs: NEEDS });
before(async () => {
  if (world.skip) return;
  await world.bridge.invoke('setup_master_password', { password: PASSWORD });
  await seedEntries(world.bridge, PASSWORD, ENTRIES);
});
after(async () => world.close());

const cardNames = (page) => page.getByRole('article').evaluateAll((cards) => cards.map((c) => c.getAttribute('aria-label')));
const card = (page, name) => page.getByRole('article', { name, exact: true });
const usageOf = async (id) => (await storedEntries(world.bridge, PASSWORD)).find((e) => e.id === id)?.usageCount;

async function openVault(options) {
  const opened = await openPage(world.browser, world.bridge, options);
  await logInThroughPage(opened.page, PASSWORD);
  await opened.page.getByRole('article').first().waitFor();
  return opened;
}

test('every kind of entry shows as its card, most used first', { skip: world.skip }, async () => {
  const { page, context, problems } = await openVault();
  assert.deepEqual(await cardNames(page), ['Certificate', 'GitHub', 'Service config', 'Google', 'API Key']);

  const github = card(page, 'GitHub');
  await github.getByRole('group', { name: 'URL (Optional)' }).getByText('https://github.com').waitFor();
  const password = github.getByRole('group', { name: 'Password' });
  await password.getByText('•'.repeat(16)).waitFor();
  await password.getByRole('button', { name: 'Show' }).click();
  await password.getByText('hunter2').waitFor();
  await github.getByText('work account').waitFor();

  await card(page, 'Google').getByRole('group', { name: 'TOTP Code' }).getByText('MFA secret').waitFor();
  await card(page, 'Certificate').getByRole('group', { name: 'Base64 Data' }).getByText('SGVsbG8sIEtvcnZhbmUh').waitFor();
  await card(page, 'API Key').getByRole('group', { name: 'String Data' }).getByText('sk-test-123').waitFor();
  await card(page, 'Service config').getByRole('group', { name: 'JSON Data' }).getByText('{"port":8080,"debug":false}').waitFor();

  // The viewer decodes the Base64 data over the whole page.
  await card(page, 'Certificate').getByRole('button', { name: 'Show in Modal' }).click();
  const viewer = page.getByRole('dialog', { name: 'Base64 Full Display' });
  await viewer.getByText('Hello, Korvane!').waitFor();
  await screenshot(page, 'vault-viewer-base64');
  await viewer.getByRole('button', { name: 'Close' }).last().click();
  await viewer.waitFor({ state: 'detached' });

  await password.getByRole('button', { name: 'Show' }).click();
  await screenshot(page, 'vault-list-en');
  for (const entry of ENTRIES) await card(page, entry.website).screenshot({ path: `test-output/vault-card-${entry.type}.png` });
  assert.deepEqual(problems, []);
  await context.close();
});

test('the list speaks Chinese when the interface does', { skip: world.skip }, async () => {
  const { page, context, problems } = await openPage(world.browser, world.bridge, { locale: 'zh-CN' });
  await page.getByRole('heading', { name: '欢迎回来' }).waitFor();
  await page.getByLabel('主密码', { exact: true }).fill(PASSWORD);
  await page.getByRole('button', { name: '解锁保险库' }).click();
  await page.getByPlaceholder('搜索网站、用户名或描述...').waitFor();
  await card(page, 'GitHub').getByRole('group', { name: '用户名/标识' }).waitFor();
  await page.getByRole('button', { name: /^全部分组/ }).waitFor();
  await screenshot(page, 'vault-list-zh');
  assert.deepEqual(problems, []);
  await context.close();
});

test('copying a field counts a use on the host; copying a code does not', { skip: world.skip }, async () => {
  const { page, context } = await openVault();
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  const before = await usageOf('str');
  const apiKey = card(page, 'API Key');
  await apiKey.getByRole('group', { name: 'String Data' }).getByRole('button', { name: 'Copy' }).click();
  await apiKey.getByRole('button', { name: 'Copied' }).waitFor();
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'sk-test-123');
  for (let i = 0; i < 50 && (await usageOf('str')) === before; i += 1) await page.waitForTimeout(20);
  assert.equal(await usageOf('str'), before + 1);

  const codesBefore = await usageOf('mfa');
  await card(page, 'Google').getByRole('button', { name: 'Copy secret' }).click();
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'JBSWY3DPEHPK3PXP');
  assert.equal(await usageOf('mfa'), codesBefore);
  await context.close();
});

test('deleting asks first; Cancel keeps the entry, OK removes it', { skip: world.skip }, async () => {
  await setUiSettings(world.bridge, { hideSensitiveButtons: false });
  await seedEntries(world.bridge, PASSWORD, [kind('string', { id: 'gone', website: 'Old Router', username: 'admin', stringData: 'x' })]);
  const { page, context } = await openVault();
  const router = card(page, 'Old Router');
  const asked = (await world.bridge.dialogs()).length;

  await world.bridge.answerDialog('message', false);
  await router.getByTitle('Delete').click();
  for (let i = 0; i < 50 && (await world.bridge.dialogs()).length === asked; i += 1) await page.waitForTimeout(20);
  const [question] = (await world.bridge.dialogs()).slice(asked);
  assert.match(JSON.stringify(question), /Are you sure you want to delete Old Router\? This action cannot be undone\./);
  assert.ok((await storedEntries(world.bridge, PASSWORD)).some((e) => e.id === 'gone'));
  await router.waitFor();

  await world.bridge.answerDialog('message', true);
  await router.getByTitle('Delete').click();
  await router.waitFor({ state: 'detached' });
  // The card can leave the list a moment before the host has written the change.
  let stored = true;
  for (let i = 0; i < 100 && stored; i += 1) {
    stored = (await storedEntries(world.bridge, PASSWORD)).some((e) => e.id === 'gone');
    if (stored) await page.waitForTimeout(100);
  }
  assert.ok(!stored, 'the host no longer holds the entry');
  await setUiSettings(world.bridge, { hideSensitiveButtons: true });
  await context.close();
});

test('search narrows by website, username, description and kind; the order follows the setting', { skip: world.skip }, async () => {
  await setUiSettings(world.bridge, { cardOrder: 'username' });
  const { page, context } = await openVault();
  assert.deepEqual(await cardNames(page), ['Google', 'API Key', 'Certificate', 'GitHub', 'Service config']);
  const search = page.getByPlaceholder('Search website, username or description...');
  for (const [text, expected] of [
    ['mfa', ['Google']],
    ['OCTO', ['GitHub']],
    ['con', ['Service config']],
    ['hunter2', []],
  ]) {
    await search.fill(text);
    await page.waitForFunction((n) => document.querySelectorAll('article').length === n, expected.length);
    assert.deepEqual(await cardNames(page), expected, text);
  }
  await page.getByRole('heading', { name: 'No results found' }).waitFor();
  await page.getByRole('button', { name: 'Close' }).click();
  assert.equal(await search.inputValue(), '');
  await page.getByRole('article').nth(4).waitFor();
  await setUiSettings(world.bridge, { cardOrder: 'usage' });
  await context.close();
});

test('the group filter narrows the list; deleting a group frees its entries', { skip: world.skip }, async () => {
  const work = await world.bridge.invoke('add_group', { name: 'Work', color: '#3B82F6', icon: 'Business/briefcase-fill', iconColor: '#ffffff' });
  const home = await world.bridge.invoke('add_group', { name: 'Home', color: '#10B981', icon: '', iconColor: '' });
  await world.bridge.invoke('move_passwords_to_group', { passwordIds: ['pw', 'json'], groupId: work.id, masterPassword: PASSWORD });
  await world.bridge.invoke('move_passwords_to_group', { passwordIds: ['b64'], groupId: home.id, masterPassword: PASSWORD });
  const { page, context, problems } = await openVault();

  await page.getByRole('button', { name: 'All Groups (5)' }).click();
  await page.getByRole('checkbox', { name: /^Work/ }).check();
  await page.getByRole('button', { name: 'Work (2)' }).waitFor();
  assert.deepEqual((await cardNames(page)).sort(), ['GitHub', 'Service config']);
  await page.getByRole('checkbox', { name: /^Ungrouped/ }).check();
  await page.getByRole('button', { name: '2 selected (4)' }).waitFor();
  assert.deepEqual((await cardNames(page)).sort(), ['API Key', 'GitHub', 'Google', 'Service config']);
  await screenshot(page, 'vault-group-filter');

  await page.getByTitle('Manage Groups').click();
  const manager = page.getByRole('dialog');
  await world.bridge.answerDialog('message', true);
  await manager.getByRole('listitem').filter({ hasText: 'Work' }).getByRole('button', { name: 'Delete' }).click();
  await page.getByRole('button', { name: 'Ungrouped (4)' }).waitFor();
  const stored = await storedEntries(world.bridge, PASSWORD);
  assert.deepEqual(stored.filter((e) => e.id === 'pw' || e.id === 'json').map((e) => e.groupId ?? null), [null, null]);
  assert.equal(stored.find((e) => e.id === 'b64').groupId, home.id);
  assert.deepEqual(await world.bridge.invoke('get_groups').then((g) => g.map((x) => x.name)), ['Home']);
  assert.deepEqual(problems, []);
  await context.close();
});
