import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { repoRoot, startWorld } from './harness/index.mjs';
import { chooseFormat, nextAlert, nextMessage, openDashboard, startExport, startImport, vaultSteps } from './harness/fileFlows.mjs';

const PASSWORD = 'import master';
const NEEDS = [
  'check_setup_status', 'setup_master_password', 'verify_master_password', 'get_settings', 'save_passwords', 'load_passwords',
  'analyze_import_data', 'process_import_with_resolution', 'create_backup', 'restore_backup', 'load_passwords',
];
const world = await startWorld({ needs: NEEDS });
const { prepare, file, setVault, vault, loggedIn, importing } = vaultSteps(world, PASSWORD);
before(async () => {
  if (!world.skip) await prepare();
});
after(async () => world.close());

const fixture = (name) => {
  const path = file(name);
  copyFileSync(join(repoRoot, 'tests', 'data', name), path);
  return path;
};
const pick = (entries, keys) => entries.map((e) => Object.fromEntries(keys.filter((k) => k in e).map((k) => [k, e[k]])));

const CSV_SHAPES = [
  [
    'a browser login export (name,url,username,password,note)',
    'import_browser_login_shape.csv',
    ['name', 'url', 'username', 'password', 'note'],
    [
      { name: 'example.com', url: 'https://example.com/login', username: 'alice@example.org', password: 'p@ss,word"1' },
      { name: 'shop.example.net', url: 'https://shop.example.net/', username: 'alice@example.org', password: '  spaced out  ', note: 'two spaces each side' },
      { name: 'mail.example.org', url: 'https://mail.example.org/', username: 'bob', password: '日本語パスワード🔑', note: 'multi\r\nline note' },
      { name: 'example.com', url: 'https://example.com/login', username: 'alice@example.org', password: 'second-alice-row', note: 'same site and user again' },
      { name: 'bank.example', url: 'https://bank.example/', username: 'carol', password: "=SUM(1+1)*cmd|' /C calc'!A0" },
    ],
  ],
  [
    'a browser sign-on export (url,username,password,httpRealm,…)',
    'import_browser_signon_shape.csv',
    ['url', 'username', 'password', 'httpRealm', 'guid', 'timeCreated'],
    [
      { url: 'https://example.com', username: 'alice', password: 'Tr0ub4dor&3', guid: '{5d2f7c1e-0000-4000-8000-000000000001}', timeCreated: '1700000000000' },
      { url: 'https://example.com', username: 'alice', password: 'correct horse battery staple', guid: '{5d2f7c1e-0000-4000-8000-000000000002}', timeCreated: '1700000200000' },
      { url: 'https://intranet.example', password: '\\back\\slash\\', httpRealm: 'Intranet Realm', guid: '{5d2f7c1e-0000-4000-8000-000000000003}', timeCreated: '1700000400000' },
      { url: 'https://tabs.example', username: 'dave', password: '\ttab\tinside\t', guid: '{5d2f7c1e-0000-4000-8000-000000000004}', timeCreated: '1700000500000' },
    ],
  ],
];

for (const [shape, file, keys, expected] of CSV_SHAPES) {
  test(`${shape} imports every row with its cells as text`, { skip: world.skip }, async () => {
    await setVault([]);
    const { page, context, problems } = await loggedIn();
    assert.match(await importing(page, 'CSV File', fixture(file)), /^Import successful! Import complete\. Entries in the vault: \d+$/);
    const stored = await vault();
    assert.deepEqual(pick(stored, keys), expected);
    assert.ok(stored.every((e) => e.type === 'password' && typeof e.id === 'string'));
    assert.deepEqual(problems, []);
    await context.close();
  });
}

test('each downloaded template imports as its three example entries', { skip: world.skip }, async () => {
  const { page, context, problems } = await loggedIn();
  for (const [format, path] of [
    ['CSV File', file('template.csv')],
    ['Excel File', file('template.xlsx')],
  ]) {
    await setVault([]);
    await openDashboard(page);
    const chooser = await chooseFormat(page, { card: 'Import Data', format: 'CSV File' });
    await world.bridge.answerDialog('save', path);
    const saved = nextAlert(page, world.bridge);
    await chooser.getByRole('button', { name: `Download Template: ${format}` }).click();
    assert.equal(await saved, `Template downloaded successfully: ${path}`);
    assert.equal(await chooser.getByRole('radio', { name: 'CSV File' }).getAttribute('aria-checked'), 'true', 'the template button chose no row');
    await chooser.getByRole('button', { name: 'Cancel' }).click();

    assert.match(await importing(page, format, path), /^Import successful! Import complete\. Entries in the vault: \d+$/);
    const stored = await vault();
    assert.deepEqual(
      stored.map((e) => [e.id, e.type, e.website, e.secret, 'password' in e, e.notes]),
      [
        ['example-id-1', 'password', 'example.com', undefined, true, 'Example Notes'],
        ['example-id-2', 'password', 'github.com', undefined, true, 'GitHub Account'],
        ['example-id-3', 'mfa', 'Google Authenticator', 'MZXQ4TLNRV6WCK2D', false, 'MFA Verification Code'],
      ],
      format,
    );
  }
  const templateDialogs = (await world.bridge.dialogs()).filter((d) => d.kind === 'save').map((d) => d.args);
  assert.deepEqual(templateDialogs.slice(-2), [
    { filters: [{ name: 'CSV File', extensions: ['csv'] }], defaultPath: 'Korvane_Import_Template.csv' },
    { filters: [{ name: 'Excel File', extensions: ['xlsx'] }], defaultPath: 'Korvane_Import_Template.xlsx' },
  ]);
  assert.ok(readFileSync(file('template.csv'), 'utf8').startsWith('\uFEFFid,website,'));
  assert.deepEqual(problems, []);
  await context.close();
});

test('our own template fixture, byte-order mark and all, imports', { skip: world.skip }, async () => {
  await setVault([]);
  const { page, context } = await loggedIn();
  assert.equal(await importing(page, 'CSV File', fixture('import_template_shape.csv')), 'Import successful! Import complete. Entries in the vault: 3');
  assert.deepEqual((await vault()).map((e) => e.id), ['example-id-1', 'example-id-2', 'example-id-3']);
  await context.close();
});

test('a cancelled file dialog says nothing; unreadable and empty files are reported, the vault untouched', { skip: world.skip }, async () => {
  const before = [{ id: 'keep-me', website: 'k.com', username: 'k', password: 'k' }];
  await setVault(before);
  const { page, context } = await loggedIn();
  const messagesBefore = (await world.bridge.dialogs()).filter((d) => d.kind === 'message').length;
  await startImport(page, world.bridge, 'CSV File', null);
  // A folder where the file should be.
  const folder = file('folder.csv');
  mkdirSync(folder);
  assert.match(await importing(page, 'CSV File', folder), /^Import failed: failed to read /);
  const messages = (await world.bridge.dialogs()).filter((d) => d.kind === 'message');
  assert.equal(messages.length, messagesBefore + 1, 'the cancelled import showed nothing');
  assert.equal(await importing(page, 'Korvane Backup File', folder), 'Import failed: Failed to read the file');
  // Files that hold no entries write nothing and say so, never "Import successful!".
  const headerOnly = file('header-only.csv');
  writeFileSync(headerOnly, 'website,username,password\n');
  assert.equal(await importing(page, 'CSV File', headerOnly), 'Import failed: The file holds no entries to import');
  const notASheet = file('picture.xlsx');
  writeFileSync(notASheet, Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex'));
  assert.match(await importing(page, 'Excel File', notASheet), /^Import failed: The file is not a spreadsheet this program can read \(.+\)$/);
  assert.deepEqual(pick(await vault(), ['id', 'password']), [{ id: 'keep-me', password: 'k' }]);
  await context.close();
});

const STORED = [
  { id: 'b-1', website: 'a.com', username: 'ann', password: 'first', notes: '备注, "quoted"' },
  { id: 'b-2', website: 'b.com', username: 'bob', password: 'second' },
];

async function answerPrompt(page, title, password, { again } = {}) {
  const prompt = page.getByRole('dialog', { name: title });
  await prompt.getByLabel('Password', { exact: true }).fill(password);
  if (again !== undefined) await prompt.getByLabel('Password again', { exact: true }).fill(again);
  await prompt.getByRole('button', { name: 'Confirm' }).click();
  await prompt.waitFor({ state: 'detached' });
}

test('a backup restores into a changed vault, and only with its own password', { skip: world.skip }, async () => {
  await setVault(STORED);
  const { page, context, problems } = await loggedIn();

  await startExport(page, world.bridge, 'Korvane Backup File', file('vault-backup'));
  let alerted = nextAlert(page, world.bridge);
  await answerPrompt(page, 'Set Export Password', ' backup pw ', { again: ' backup pw ' });
  assert.equal(await alerted, 'Export successful!');
  const path = file('vault-backup.korvane');
  const text = readFileSync(path, 'utf8');
  const document = JSON.parse(text);
  assert.deepEqual(Object.keys(document), ['version', 'timestamp', 'payload', 'encrypted', 'iv', 'salt']);
  assert.equal(text, JSON.stringify(document, null, 2), 'indented by two spaces, no byte-order mark');
  assert.equal(document.version, '1.0');

  await setVault([...STORED, { id: 'later', website: 'later.com', username: 'l', password: 'added after the backup' }]);

  await startImport(page, world.bridge, 'Korvane Backup File', path);
  alerted = nextAlert(page, world.bridge);
  await answerPrompt(page, 'Enter Backup Password', 'backup pw');
  assert.equal(await alerted, 'Error: The backup password is incorrect or the file is damaged', 'the password is sent as typed, spaces included');
  assert.equal((await vault()).length, 3);

  // The restore names both sizes and waits for a yes; a no writes nothing.
  const question = 'Restoring replaces every entry of this vault. The vault now holds 3 entries; the backup holds 2. Restore the backup?';
  await startImport(page, world.bridge, 'Korvane Backup File', path);
  let asked = nextMessage(page, world.bridge, false);
  await answerPrompt(page, 'Enter Backup Password', ' backup pw ');
  assert.equal(await asked, question);
  assert.equal((await vault()).length, 3);

  await startImport(page, world.bridge, 'Korvane Backup File', path);
  asked = nextAlert(page, world.bridge);
  await answerPrompt(page, 'Enter Backup Password', ' backup pw ');
  assert.equal(await asked, question);
  assert.equal(await nextAlert(page, world.bridge), 'Restore successful! Entries restored from the backup: 2');
  assert.deepEqual(pick(await vault(), ['id', 'website', 'username', 'password', 'notes']), STORED);
  assert.deepEqual(problems, []);
  await context.close();
});

test('closing the backup prompt writes nothing', { skip: world.skip }, async () => {
  const { page, context } = await loggedIn();
  const path = file('never.korvane');
  await startExport(page, world.bridge, 'Korvane Backup File', path);
  const prompt = page.getByRole('dialog', { name: 'Set Export Password' });
  await prompt.getByRole('button', { name: 'Cancel' }).click();
  await prompt.waitFor({ state: 'detached' });
  assert.equal(existsSync(path), false);
  await context.close();
});
