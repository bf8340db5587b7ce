import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { openPage, screenshot, startWorld } from './harness/index.mjs';
import { chooseFormat, openDashboard, startExport, vaultSteps } from './harness/fileFlows.mjs';

const PASSWORD = 'export master';
const NEEDS = ['check_setup_status', 'setup_master_password', 'verify_master_password', 'get_settings', 'save_passwords', 'load_passwords', 'analyze_import_data', 'process_import_with_resolution'];
const world = await startWorld({ needs: NEEDS });
const { prepare, file, setVault, vault, loggedIn, importing, exporting } = vaultSteps(world, PASSWORD);
before(async () => {
  if (!world.skip) await prepare();
});
after(async () => world.close());

const TEXT_FIELDS = ['id', 'type', 'website', 'username', 'password', 'secret', 'notes'];
const texts = (entries) => entries.map((e) => Object.fromEntries(TEXT_FIELDS.filter((k) => k in e).map((k) => [k, e[k]])));

// Values that a spreadsheet reader would happily turn into numbers, truth values or dates.
const TRICKY = [
  { id: 'r1', type: 'password', website: 'numbers.example', username: '007', password: '007', notes: 'a, b, "c"\nline two\nline three' },
  { id: 'r2', type: 'password', website: 'truth.example', username: 'TRUE', password: 'TRUE', notes: '中文备注，含逗号, 以及"引号"' },
  { id: 'r3', type: 'password', website: 'exp.example', username: 'u3', password: '1e5', notes: ' leading and trailing ' },
  { id: 'r4', type: 'password', website: 'long.example', username: '00012', password: '12345678901234567890', notes: '日本語 한국어 🔑' },
  { id: 'r5', type: 'password', website: 'date.example', username: 'u5', password: '2024-01-01T00:00:00Z', notes: '=1+1' },
  { id: 'r6', type: 'mfa', website: 'otp.example', username: 'u6', password: '0x10', secret: 'JBSWY3DPEHPK3PXP' },
];

const ROUND_TRIPS = [
  ['CSV', 'CSV File', 'vault', 'vault.csv'],
  ['.xlsx', 'Excel File', 'VAULT.XLSX', 'VAULT.XLSX.xlsx'],
];

for (const [kind, format, chosen, written] of ROUND_TRIPS) {
  test(`our own ${kind} export imports back byte for byte`, { skip: world.skip }, async () => {
    await setVault(TRICKY);
    const { page, context, problems } = await loggedIn();
    assert.equal(await exporting(page, format, file(chosen)), 'Export successful! Entries exported: 6');
    const path = file(written);
    assert.ok(existsSync(path), `the extension is appended case-sensitively: ${written}`);
    if (kind === 'CSV') {
      const [header] = readFileSync(path, 'utf8').split('\n');
      assert.equal(header, '\uFEFFid,type,website,username,password,secret,notes,description,groupId,createdAt,updatedAt,dataType');
    }

    await setVault([]);
    assert.equal(await importing(page, format, path), 'Import successful! Import complete. Entries in the vault: 6');
    assert.deepEqual(texts(await vault()), TRICKY);
    assert.deepEqual(problems, []);
    await context.close();
  });
}

test('an .xlsx cell over 32,767 characters fails the export and writes no file', { skip: world.skip }, async () => {
  const notes = 'n'.repeat(32768);
  await setVault([{ id: 'big', website: 'big.example', username: 'u', password: 'p', notes }]);
  const { page, context } = await loggedIn();
  assert.equal(await exporting(page, 'Excel File', file('big.xlsx')), 'Export failed: An entry holds a text longer than the 32,767 characters a spreadsheet cell can take (Text length must not exceed 32767 characters)');
  assert.equal(existsSync(file('big.xlsx')), false);
  // CSV has no such limit: the same vault exports whole.
  assert.equal(await exporting(page, 'CSV File', file('big.csv')), 'Export successful! Entries exported: 1');
  assert.ok(readFileSync(file('big.csv'), 'utf8').includes(notes));
  await context.close();
});

test('an export whose vault cannot be read reports it and writes nothing', { skip: world.skip }, async () => {
  await setVault(TRICKY);
  const { page, context } = await loggedIn();
  const vaultFile = join(world.home.dataDir, 'passwords.enc');
  const sealed = readFileSync(vaultFile, 'utf8');
  const middle = Math.floor(sealed.length / 2);
  writeFileSync(vaultFile, sealed.slice(0, middle) + (sealed[middle] === 'A' ? 'B' : 'A') + sealed.slice(middle + 1));
  try {
    const path = file('unreadable.csv');
    assert.match(await exporting(page, 'CSV File', path), /^Export failed: Decryption failed: /);
    assert.equal(existsSync(path), false);
  } finally {
    writeFileSync(vaultFile, sealed);
  }
  await context.close();
});

test('a cancelled save dialog ends silently; an empty vault exports no rows', { skip: world.skip }, async () => {
  await setVault([]);
  const { page, context } = await loggedIn();
  const messagesBefore = (await world.bridge.dialogs()).filter((d) => d.kind === 'message').length;
  await startExport(page, world.bridge, 'CSV File', null);
  const path = file('empty.csv');
  assert.equal(await exporting(page, 'CSV File', path), 'Export successful! Entries exported: 0');
  const messages = (await world.bridge.dialogs()).filter((d) => d.kind === 'message');
  assert.equal(messages.length, messagesBefore + 1, 'the cancelled export showed nothing');
  assert.equal(readFileSync(path, 'utf8'), '\uFEFF');
  const saves = (await world.bridge.dialogs()).filter((d) => d.kind === 'save');
  assert.deepEqual(saves.at(-1).args, { filters: [{ name: 'CSV File', extensions: ['csv'] }], defaultPath: 'Korvane Passwords Export.csv' });
  await context.close();
});

test('the format chooser in both languages', { skip: world.skip }, async () => {
  const { page, context, problems } = await loggedIn();
  await openDashboard(page);
  await page.getByRole('button', { name: 'Create Backup', exact: true }).click();
  const chooser = page.getByRole('dialog', { name: 'Export Data' });
  const start = chooser.getByRole('button', { name: 'Please select a format first' });
  assert.equal(await start.isDisabled(), true);
  await chooser.getByRole('radio', { name: 'Korvane Backup File' }).click();
  await chooser.getByRole('button', { name: 'Start Export' }).waitFor();
  await screenshot(page, 'export-chooser-en');
  await chooser.getByRole('button', { name: 'Close' }).click();
  await page.getByRole('button', { name: 'Create Backup', exact: true }).click();
  assert.equal(await chooser.getByRole('radio', { name: 'Korvane Backup File' }).getAttribute('aria-checked'), 'true', 'the choice stays');
  await chooser.getByRole('button', { name: 'Cancel' }).click();
  await chooseFormat(page, { card: 'Import Data', format: 'Excel File' });
  await screenshot(page, 'import-chooser-en');
  await context.close();

  const zh = await openPage(world.browser, world.bridge, { storage: { i18nextLng: 'zh-CN' } });
  await zh.page.getByLabel('主密码', { exact: true }).fill(PASSWORD);
  await zh.page.getByRole('button', { name: '解锁保险库' }).click();
  await openDashboard(zh.page);
  await chooseFormat(zh.page, { card: '导入数据', format: 'CSV文件' });
  await zh.page.getByRole('dialog', { name: '导入数据' }).getByRole('button', { name: '开始导入' }).waitFor();
  await screenshot(zh.page, 'import-chooser-zh');
  assert.deepEqual([...problems, ...zh.problems], []);
  await zh.context.close();
});
