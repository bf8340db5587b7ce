// The barcode transfer in the real window: the barcode drawn for sending and the recorder
// WebKitGTK offers.
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { windowForFile } from './harness/index.mjs';
import { logInThroughPage, openTransfer } from '../browser/harness/screens.mjs';
import { seedEntries } from '../browser/harness/transfer.mjs';

const PASSWORD = 'webkit transfer';
const world = await windowForFile();
const { page, bridge } = world;

before(async () => {
  await bridge.invoke('setup_master_password', { password: PASSWORD });
  await seedEntries(bridge, PASSWORD, [
    { title: 'GitHub', website: 'github.com', username: 'alice', password: 'gh-secret' },
    { title: 'Mail', website: 'mail.example', username: 'bob', password: 'mail-secret' },
  ]);
  await world.reload();
  await logInThroughPage(page, PASSWORD);
});

test('the barcode is drawn for sending, and the recorder WebKitGTK offers records MP4 only', async () => {
  await openTransfer(page);
  await page.getByRole('status').getByText('Transfer Ready (2 items)').waitFor({ timeout: 60000 });
  await page.getByRole('img', { name: 'Transfer barcode' }).waitFor();
  const recordable = await page.evaluate(() => ({ mp4: MediaRecorder.isTypeSupported('video/mp4'), webm: MediaRecorder.isTypeSupported('video/webm') }));
  // The page's WebM choice falls back to MP4 and names the file .mp4 (sendRules).
  assert.deepEqual(recordable, { mp4: true, webm: false });
  assert.deepEqual(await world.problems(), []);
});

