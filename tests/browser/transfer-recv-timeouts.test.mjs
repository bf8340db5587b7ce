// The receiving tab's time-outs against scripted decoder workers: no progress for 20 s,
// a worker that never answers a frame and one that never starts, and a media file that
// holds no barcode. Each ends in the failure panel, whose retry starts a new worker.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startWorld } from './harness/index.mjs';
import { liveTracks, receivingPage as openReceiving, workers } from './harness/receiving.mjs';

const MASTER = 'waiting side';
const FAKE_CAMERA = ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream'];
const NEEDS = ['setup_master_password', 'verify_master_password', 'get_settings'];

const world = await startWorld({ needs: NEEDS, browserArgs: FAKE_CAMERA });
before(async () => {
  if (!world.skip) await world.bridge.invoke('setup_master_password', { password: MASTER });
});
after(async () => world.close());

const receivingPage = (options) => openReceiving(world, MASTER, options);

test('no progress for 20 seconds stops the camera and offers a retry with a new worker', { skip: world.skip }, async () => {
  const { page, context, problems } = await receivingPage({ worker: { ready: true, answer: 'progress', progress: 40 }, clock: true });
  await page.getByRole('button', { name: 'Open camera' }).click();
  await page.getByText('Analyzing (frame').waitFor();
  assert.equal(await liveTracks(page), 1);
  const before = await workers(page);

  // In steps shorter than the answer time-out, so the worker answers between them.
  for (let i = 0; i < 12; i += 1) await page.clock.runFor(2000);
  const panel = page.getByRole('alert');
  await panel.getByText('No progress for 20 seconds, decoding stopped').waitFor();
  await panel.getByRole('heading', { name: 'Decoding failed' }).waitFor();
  assert.equal(await liveTracks(page), 0);

  await panel.getByRole('button', { name: 'Retry' }).click();
  await page.getByRole('button', { name: 'Open camera' }).waitFor();
  assert.equal(await page.getByRole('alert').count(), 0);
  assert.equal(await page.getByRole('progressbar').count(), 0);
  assert.equal(await workers(page), before + 1);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a worker that never answers a frame, or never starts, ends in the failure panel', { skip: world.skip }, async () => {
  const cases = [
    { worker: { ready: true, answer: 'never' }, wait: 0, text: 'The decoder stopped answering', runFor: 10_500 },
    { worker: { ready: false }, wait: 15_500, text: 'The decoder could not be started', runFor: 0 },
  ];
  for (const { worker, wait, text, runFor } of cases) {
    const { page, context, problems } = await receivingPage({ worker, clock: true });
    await page.clock.runFor(wait);
    await page.getByRole('button', { name: 'Open camera' }).click();
    await page.clock.runFor(runFor);
    await page.getByRole('alert').getByText(text).waitFor();
    assert.equal(await liveTracks(page), 0);
    const before = await workers(page);
    await page.getByRole('button', { name: 'Retry' }).click();
    await page.getByRole('button', { name: 'Open camera' }).waitFor();
    assert.equal(await workers(page), before + 1);
    assert.deepEqual(problems, []);
    await context.close();
  }
});

// A one-pixel GIF: it plays (a looping image never ends) but holds nothing to decode.
const BLANK_GIF = Buffer.from('47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b', 'hex');

test('a media file without a barcode ends in the failure panel instead of reading for ever', { skip: world.skip }, async () => {
  const { page, context, problems } = await receivingPage({ worker: { ready: true, answer: 'progress', progress: 0 }, clock: true });
  const path = join(world.home.root, 'blank.gif');
  writeFileSync(path, BLANK_GIF);
  await world.bridge.answerDialog('open', path);
  await page.getByRole('button', { name: 'Import file' }).click();
  await page.getByText('Reading the media file...').waitFor();
  for (let i = 0; i < 12; i += 1) await page.clock.runFor(2000);
  const panel = page.getByRole('alert');
  await panel.getByText('No transfer barcode was found in the media file').waitFor();
  await panel.getByRole('heading', { name: 'Decoding failed' }).waitFor();
  await panel.getByRole('button', { name: 'Retry' }).click();
  await page.getByRole('button', { name: 'Import file' }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});
