import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { openPage, screenshot, startWorld } from './harness/index.mjs';
import { nextAlert, startImport, vaultBy, vaultSteps } from './harness/fileFlows.mjs';

const PASSWORD = 'preview master';
const NEEDS = ['check_setup_status', 'setup_master_password', 'verify_master_password', 'get_settings', 'save_passwords', 'load_passwords', 'analyze_import_data', 'process_import_with_resolution'];
const world = await startWorld({ needs: NEEDS });
const { prepare, file, setVault, loggedIn } = vaultSteps(world, PASSWORD);
before(async () => {
  if (!world.skip) await prepare();
});
after(async () => world.close());

// Stored: a.com is older than its incoming namesake, b.com newer; c.com arrives new.
const STORED = [
  { id: 'stored-a', website: 'a.com', username: 'ann', password: 'old-a', updatedAt: '2024-01-01T00:00:00+00:00' },
  { id: 'stored-b', website: 'b.com', username: 'bob', password: 'old-b', notes: 'kept, with a comma', updatedAt: '2025-06-01T00:00:00+00:00' },
];
const INCOMING_CSV = [
  'website,username,password,updatedAt',
  'a.com,ann,new-a,2025-01-01T00:00:00.000Z',
  'b.com,bob,new-b,2024-03-01T00:00:00.000Z',
  'c.com,cat,new-c,2024-05-05T05:05:05.000Z',
].join('\n');

async function openPreview() {
  await setVault(STORED);
  const path = file('incoming.csv');
  writeFileSync(path, INCOMING_CSV);
  const opened = await loggedIn();
  await startImport(opened.page, world.bridge, 'CSV File', path);
  const preview = opened.page.getByRole('dialog', { name: 'Import Preview' });
  await preview.waitFor();
  return { ...opened, preview };
}

async function confirmAndReadBack(page, preview) {
  const alerted = nextAlert(page, world.bridge);
  await preview.getByRole('button', { name: 'Confirm Import' }).click();
  assert.match(await alerted, /^Import successful! Import complete\. Entries in the vault: \d+$/);
  await preview.waitFor({ state: 'detached' });
  return vaultBy(world.bridge, PASSWORD);
}

const modeButton = (preview, name) => preview.getByRole('button', { name, exact: true });

test('a conflicting import opens the preview in smart mode with every entry listed', { skip: world.skip }, async () => {
  const { page, context, problems, preview } = await openPreview();
  await preview.getByText('3 entries total · 2 conflicts').waitFor();
  assert.equal(await modeButton(preview, 'Smart merge').getAttribute('aria-pressed'), 'true');
  for (const other of ['Keep existing', 'Use imported', 'Keep both']) {
    assert.equal(await modeButton(preview, other).getAttribute('aria-pressed'), 'false', other);
  }
  // Smart presets: a.com's incoming copy is newer, b.com's is older.
  const a = preview.getByRole('listitem', { name: 'a.com · ann' });
  const b = preview.getByRole('listitem', { name: 'b.com · bob' });
  assert.equal(await a.getByRole('button', { name: 'Use Imported' }).getAttribute('aria-pressed'), 'true');
  assert.equal(await b.getByRole('button', { name: 'Keep Existing' }).getAttribute('aria-pressed'), 'true');
  await preview.getByRole('listitem', { name: 'c.com · cat' }).getByText('New', { exact: true }).waitFor();

  // Secrets stay hidden until their eye is pressed, and revealing does not choose a card.
  assert.equal(await b.getByText('old-b').count(), 0);
  await b.getByRole('button', { name: 'Show' }).first().click();
  await b.getByText('old-b').waitFor();
  assert.equal(await b.getByRole('button', { name: 'Keep Existing' }).getAttribute('aria-pressed'), 'true');
  await b.getByText('Notes: kept, with a comma').waitFor();
  await screenshot(page, 'import-preview-en');

  await preview.getByRole('button', { name: 'Cancel' }).click();
  await preview.waitFor({ state: 'detached' });
  assert.deepEqual(await vaultBy(world.bridge, PASSWORD), { 'a.com|ann': 'old-a', 'b.com|bob': 'old-b' }, 'cancel writes nothing');
  assert.deepEqual(problems, []);
  await context.close();
});

const MODES = [
  ['Smart merge', { 'a.com|ann': 'new-a', 'b.com|bob': 'old-b', 'c.com|cat': 'new-c' }],
  ['Keep existing', { 'a.com|ann': 'old-a', 'b.com|bob': 'old-b', 'c.com|cat': 'new-c' }],
  ['Use imported', { 'a.com|ann': 'new-a', 'b.com|bob': 'new-b', 'c.com|cat': 'new-c' }],
  [
    'Keep both',
    { 'a.com|ann': 'old-a', 'b.com|bob': 'old-b', 'a.com (Imported)|ann': 'new-a', 'b.com (Imported)|bob': 'new-b', 'c.com|cat': 'new-c' },
  ],
];

for (const [mode, expected] of MODES) {
  test(`the mode "${mode}" ends in the vault it promises`, { skip: world.skip }, async () => {
    const { page, context, problems, preview } = await openPreview();
    await modeButton(preview, mode).click();
    assert.equal(await modeButton(preview, mode).getAttribute('aria-pressed'), 'true');
    assert.deepEqual(await confirmAndReadBack(page, preview), expected);
    assert.deepEqual(problems, []);
    await context.close();
  });
}

test('a card chosen after a mode overrides that conflict only; a later mode discards it', { skip: world.skip }, async () => {
  const { page, context, preview } = await openPreview();
  const a = preview.getByRole('listitem', { name: 'a.com · ann' });
  const b = preview.getByRole('listitem', { name: 'b.com · bob' });

  await modeButton(preview, 'Keep existing').click();
  await b.getByRole('button', { name: 'Use Imported' }).click();
  await modeButton(preview, 'Keep existing').click();
  assert.equal(await b.getByRole('button', { name: 'Keep Existing' }).getAttribute('aria-pressed'), 'true', 'the mode discarded the card choice');

  // A click anywhere on a card chooses it, not only on its heading.
  await b.getByText('Will rename imported entry').click();
  await a.getByRole('button', { name: 'Use Imported' }).click();
  assert.equal(await modeButton(preview, 'Keep existing').getAttribute('aria-pressed'), 'true', 'the mode stays highlighted');
  assert.deepEqual(await confirmAndReadBack(page, preview), {
    'a.com|ann': 'new-a',
    'b.com|bob': 'old-b',
    'b.com (Imported)|bob': 'new-b',
    'c.com|cat': 'new-c',
  });
  await context.close();
});

test('the preview in Chinese', { skip: world.skip }, async () => {
  await setVault(STORED);
  const path = file('incoming.csv');
  writeFileSync(path, INCOMING_CSV);
  const { page, context, problems } = await openPage(world.browser, world.bridge, { storage: { i18nextLng: 'zh-CN' } });
  await page.getByRole('heading', { name: '欢迎回来' }).waitFor();
  await page.getByLabel('主密码', { exact: true }).fill(PASSWORD);
  await page.getByRole('button', { name: '解锁保险库' }).click();
  await page.getByRole('tab', { name: '操作面板' }).click();
  await page.getByRole('button', { name: '导入数据', exact: true }).click();
  const chooser = page.getByRole('dialog');
  await chooser.getByRole('radio', { name: 'CSV文件' }).click();
  await world.bridge.answerDialog('open', path);
  await chooser.getByRole('button', { name: '开始导入' }).click();
  const preview = page.getByRole('dialog', { name: '导入预览' });
  await preview.getByText('共 3 条记录 · 2 个冲突').waitFor();
  assert.equal(await preview.getByRole('button', { name: '智能合并' }).getAttribute('aria-pressed'), 'true');
  const fresh = preview.getByRole('listitem', { name: 'c.com · cat' });
  await fresh.getByText('新增', { exact: true }).waitFor();
  await fresh.getByText('密码', { exact: true }).waitFor();
  assert.equal(await preview.getByText('冲突', { exact: true }).count(), 2);
  await screenshot(page, 'import-preview-zh');
  await preview.getByRole('button', { name: '取消' }).click();
  assert.deepEqual(problems, []);
  await context.close();
});

test('times show their year, and a row whose file gave no time is marked under the smart choice', { skip: world.skip }, async () => {
  await setVault(STORED);
  const path = file('no-times.csv');
  writeFileSync(path, ['website,username,password', 'a.com,ann,undated-a'].join('\n'));
  const { page, context, problems } = await loggedIn();
  await startImport(page, world.bridge, 'CSV File', path);
  const preview = page.getByRole('dialog', { name: 'Import Preview' });
  const a = preview.getByRole('listitem', { name: 'a.com · ann' });
  await a.waitFor();
  await a.getByText(/2024/).first().waitFor();
  assert.equal(await a.getByRole('note').textContent(), 'The file gave this entry no time: Smart merge counts it as changed now and takes it over the stored one.');
  await modeButton(preview, 'Keep existing').click();
  assert.equal(await a.getByRole('note').count(), 0);
  await preview.getByRole('button', { name: 'Cancel' }).click();
  assert.deepEqual(problems, []);
  await context.close();
});
