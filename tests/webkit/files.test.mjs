// File flows in the real window, with the native dialogs scripted: a CSV import through the
// open dialog into the preview with a conflict, a CSV export and a backup written where the
// save dialog says, and the restore of that backup behind its password prompt and its
// confirmation.
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { windowForFile } from './harness/index.mjs';
import { logInThroughPage } from '../browser/harness/screens.mjs';
import { setVault, startExport, startImport, vaultBy } from '../browser/harness/fileFlows.mjs';
import { eventually } from '../browser/harness/transfer.mjs';

const PASSWORD = 'webkit files';
const world = await windowForFile();
const { page, bridge } = world;

// Stored: a.com is older than its incoming namesake, b.com newer; c.com arrives new.
const STORED = [
  { id: 'stored-a', website: 'a.com', username: 'ann', password: 'old-a', updatedAt: '2024-01-01T00:00:00+00:00' },
  { id: 'stored-b', website: 'b.com', username: 'bob', password: 'old-b', updatedAt: '2025-06-01T00:00:00+00:00' },
];
const INCOMING_CSV = [
  'website,username,password,updatedAt',
  'a.com,ann,new-a,2025-01-01T00:00:00.000Z',
  'b.com,bob,new-b,2024-03-01T00:00:00.000Z',
  'c.com,cat,new-c,2024-05-05T05:05:05.000Z',
].join('\n');

// The text of the page's next message box, answered with OK; the box is the window's own
// dialog, scripted here.
async function nextAlert(start) {
  const before = (await bridge.dialogs()).length;
  await start();
  await bridge.answerDialog('message', true);
  const box = await eventually(async () => (await bridge.dialogs()).slice(before).find((d) => d.kind === 'message' && 'answer' in d), { what: 'a message box', timeout: 60000 });
  return box.args.message;
}

// The chooser of the flow before closes with an animation; the next flow starts after it.
const noDialogOpen = () => page.getByRole('dialog').waitFor({ state: 'detached' });

async function answerPrompt(title, password, { again } = {}) {
  const prompt = page.getByRole('dialog', { name: title });
  await prompt.getByLabel('Password', { exact: true }).fill(password);
  if (again !== undefined) await prompt.getByLabel('Password again', { exact: true }).fill(again);
  await prompt.getByRole('button', { name: 'Confirm' }).click();
  await prompt.waitFor({ state: 'detached' });
}

before(async () => {
  await bridge.invoke('setup_master_password', { password: PASSWORD });
  await world.reload();
  await logInThroughPage(page, PASSWORD);
  // Stored once the page has logged in, so that the host session it opened is the one used.
  await setVault(bridge, PASSWORD, STORED);
});

test('a CSV picked in the open dialog opens the preview with its conflicts and merges smartly', async () => {
  const path = world.file('incoming.csv', INCOMING_CSV);
  await startImport(page, bridge, 'CSV File', path);
  const preview = page.getByRole('dialog', { name: 'Import Preview' });
  await preview.getByText('3 entries total · 2 conflicts').waitFor();
  assert.equal(await preview.getByRole('button', { name: 'Smart merge', exact: true }).getAttribute('aria-pressed'), 'true');
  await world.screenshot('import-preview');
  const text = await nextAlert(() => preview.getByRole('button', { name: 'Confirm Import' }).click());
  assert.match(text, /^Import successful! Import complete\. Entries in the vault: 3$/);
  await preview.waitFor({ state: 'detached' });
  assert.deepEqual(await vaultBy(bridge, PASSWORD), { 'a.com|ann': 'new-a', 'b.com|bob': 'old-b', 'c.com|cat': 'new-c' });
  assert.deepEqual(await world.problems(), []);
});

test('a CSV export lands where the save dialog says', async () => {
  await noDialogOpen();
  const text = await nextAlert(() => startExport(page, bridge, 'CSV File', world.file('vault')));
  assert.equal(text, 'Export successful! Entries exported: 3');
  const path = world.file('vault.csv');
  assert.ok(existsSync(path));
  const [header, ...rows] = readFileSync(path, 'utf8').trimEnd().split('\n');
  assert.match(header, /^\uFEFFid,type,website,username,password,/);
  assert.equal(rows.length, 3);
});

test('a backup lands where the save dialog says and restores only with its own password', async () => {
  await noDialogOpen();
  await startExport(page, bridge, 'Korvane Backup File', world.file('vault-backup'));
  assert.equal(await nextAlert(() => answerPrompt('Set Export Password', 'backup pw', { again: 'backup pw' })), 'Export successful!');
  const path = world.file('vault-backup.korvane');
  assert.deepEqual(Object.keys(JSON.parse(readFileSync(path, 'utf8'))), ['version', 'timestamp', 'payload', 'encrypted', 'iv', 'salt']);

  const before = await vaultBy(bridge, PASSWORD);
  await setVault(bridge, PASSWORD, [...STORED, { id: 'later', website: 'later.com', username: 'l', password: 'after the backup' }]);
  await noDialogOpen();
  await startImport(page, bridge, 'Korvane Backup File', path);
  assert.equal(await nextAlert(() => answerPrompt('Enter Backup Password', 'wrong pw')), 'Error: The backup password is incorrect or the file is damaged');
  assert.equal(Object.keys(await vaultBy(bridge, PASSWORD)).length, 3);

  await noDialogOpen();
  await startImport(page, bridge, 'Korvane Backup File', path);
  const question = await nextAlert(() => answerPrompt('Enter Backup Password', 'backup pw'));
  assert.match(question, /^Restoring replaces every entry of this vault\..* the backup holds 3\. Restore the backup\?$/);
  assert.equal(await nextAlert(async () => {}), 'Restore successful! Entries restored from the backup: 3');
  assert.deepEqual(await vaultBy(bridge, PASSWORD), before);
  assert.deepEqual(await world.problems(), []);
});
