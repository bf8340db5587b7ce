// A backup made through the test bridge, kept in a file as the page keeps it, restored by the
// same program after a restart and on another machine (a fresh home with its own data folder,
// data-protection key and master password); a wrong backup password changes nothing.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeTempHome, startBridge } from '../browser/harness/index.mjs';

const MASTER = 'first machine master';
const OTHER_MASTER = 'second machine master';
const BACKUP_PASSWORD = 'backup: pässwörd 🔐';

// Passwords and notes with quotes, backslashes, control characters, non-Latin text and
// characters outside the basic plane, which must come back byte for byte.
const ENTRIES = [
  { website: 'example.com', username: 'alice', password: 'p"w\\d\t🔑', notes: 'line one\nline two' },
  { website: 'mail.example', username: 'bob', password: '密码\u0001\u007f', secret: 'JBSWY3DPEHPK3PXP', type: 'mfa' },
  { website: '', username: '', password: ' leading and trailing ' },
];

const homes = [];
const bridges = [];
async function machine(home = makeTempHome()) {
  if (!homes.includes(home)) homes.push(home);
  const bridge = await startBridge(home);
  bridges.push(bridge);
  return { home, bridge };
}

after(async () => {
  for (const bridge of bridges) await bridge.stop();
  for (const home of homes) home.remove();
});

const failureOf = (promise) => promise.then(
  (value) => assert.fail(`expected a failure, got ${JSON.stringify(value)}`),
  (error) => error,
);

test('a backup restores byte for byte after a restart and on another machine', async () => {
  const first = await machine();
  await first.bridge.invoke('setup_master_password', { password: MASTER });
  for (const entry of ENTRIES) await first.bridge.invoke('add_password', { password: entry, masterPassword: MASTER });
  const saved = await first.bridge.invoke('load_passwords', { masterPassword: MASTER });
  assert.equal(saved.length, ENTRIES.length);
  assert.deepEqual(saved.map((e) => e.password), ENTRIES.map((e) => e.password));

  const reply = await first.bridge.invoke('create_backup', { backupPassword: BACKUP_PASSWORD, masterPassword: MASTER });
  assert.deepEqual(Object.keys(reply), ['success', 'backupData']);
  const document = reply.backupData;
  assert.deepEqual(Object.keys(document), ['version', 'timestamp', 'payload', 'encrypted', 'iv', 'salt']);
  // The page keeps the document indented in a file of its own.
  const file = join(first.home.root, 'home', 'vault.korvane');
  writeFileSync(file, JSON.stringify(document, null, 2));

  // Closing and reopening the program, then changing the vault so the restore has work to do.
  await first.bridge.stop();
  const reopened = await machine(first.home);
  assert.equal(await reopened.bridge.invoke('verify_master_password', { password: MASTER }), true);
  await reopened.bridge.invoke('delete_password', { id: saved[0].id, masterPassword: MASTER });
  await reopened.bridge.invoke('add_password', { password: { website: 'later.example' }, masterPassword: MASTER });
  // Restoring accepts the document's members in any order.
  const reversed = Object.fromEntries(Object.entries(document).reverse());
  assert.deepEqual(
    await reopened.bridge.invoke('restore_backup', { backupData: reversed, backupPassword: BACKUP_PASSWORD, masterPassword: MASTER }),
    { success: true, message: 'restore_success', restoredCount: ENTRIES.length },
  );
  assert.equal(JSON.stringify(await reopened.bridge.invoke('load_passwords', { masterPassword: MASTER })), JSON.stringify(saved));

  // Another machine reads the file and restores it under its own master password.
  const second = await machine();
  await second.bridge.invoke('setup_master_password', { password: OTHER_MASTER });
  const fromFile = JSON.parse(readFileSync(file, 'utf8'));
  const restored = await second.bridge.invoke('restore_backup', { backupData: fromFile, backupPassword: BACKUP_PASSWORD, masterPassword: OTHER_MASTER });
  assert.deepEqual(Object.keys(restored), ['success', 'message', 'restoredCount']);
  assert.equal(restored.restoredCount, ENTRIES.length);
  const read = await second.bridge.invoke('load_passwords', { masterPassword: OTHER_MASTER });
  assert.equal(JSON.stringify(read), JSON.stringify(saved));
  assert.equal(
    await failureOf(second.bridge.invoke('load_passwords', { masterPassword: MASTER })).then((e) => e.startsWith('decryption_failed: ')),
    true,
    'the restored vault is sealed under the second machine master password only',
  );
});

test('a wrong backup password leaves the vault unchanged', async () => {
  const { bridge } = await machine();
  await bridge.invoke('setup_master_password', { password: MASTER });
  await bridge.invoke('add_password', { password: ENTRIES[0], masterPassword: MASTER });
  const { backupData } = await bridge.invoke('create_backup', { backupPassword: BACKUP_PASSWORD, masterPassword: MASTER });
  await bridge.invoke('add_password', { password: ENTRIES[1], masterPassword: MASTER });
  const sealedBefore = (await bridge.invoke('get_encrypted_vault')).payload;
  const entriesBefore = await bridge.invoke('load_passwords', { masterPassword: MASTER });

  for (const password of ['wrong', '', BACKUP_PASSWORD.normalize('NFD')]) {
    assert.equal(
      await failureOf(bridge.invoke('restore_backup', { backupData, backupPassword: password, masterPassword: MASTER })),
      'backup_password_incorrect_or_file_corrupted',
      JSON.stringify(password),
    );
  }
  assert.equal((await bridge.invoke('get_encrypted_vault')).payload, sealedBefore, 'the vault file was not rewritten');
  assert.deepEqual(await bridge.invoke('load_passwords', { masterPassword: MASTER }), entriesBefore);
});
