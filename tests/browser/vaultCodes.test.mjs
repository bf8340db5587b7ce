// One-time codes on a card against the real core at fixed clocks, and the QR image of the
// secret read back. Known answers: RFC 6238 appendix B (SHA-1, last six digits).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { openPage, pauseClock, repoRoot, screenshot, startWorld } from './harness/index.mjs';
import { logInThroughPage } from './harness/screens.mjs';
import { seedEntries } from './harness/vault.mjs';

const requireFromPage = createRequire(join(repoRoot, 'ui', 'package.json'));
const { PNG } = requireFromPage('pngjs');
const jsQR = requireFromPage('jsqr');

const PASSWORD = 'codes';
// The RFC 6238 seed "12345678901234567890" in Base32.
const SEED = 'GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ';
const ENTRY = { id: 'otp', type: 'mfa', dataType: 'mfa', website: 'Example Co: Mail', username: 'ann@example.com', secret: SEED };

const NEEDS = ['check_setup_status', 'setup_master_password', 'verify_master_password', 'load_passwords', 'process_import_with_resolution', 'generate_totp', 'generate_next_totp'];
const world = await startWorld({ needs: NEEDS });
const clockControl = (unixSeconds) =>
  fetch(`${world.bridge.url}/__test/clock`, {
    method: 'POST',
    headers: { 'X-Korvane-Test-Token': world.bridge.token },
    body: JSON.stringify({ unixSeconds }),
  });
before(async () => {
  if (world.skip) return;
  await world.bridge.invoke('setup_master_password', { password: PASSWORD });
  await seedEntries(world.bridge, PASSWORD, [ENTRY]);
});
after(async () => world.close());

const setHostClock = async (unixSeconds) => assert.equal((await clockControl(unixSeconds)).status, 200, 'the bridge fixes its clock');

test('the panel shows the host codes of RFC 6238 and counts down on the page clock', { skip: world.skip }, async () => {
  const { page, context, problems } = await openPage(world.browser, world.bridge, { clock: true });
  await logInThroughPage(page, PASSWORD);
  const panel = page.getByRole('article', { name: 'Example Co: Mail' }).getByRole('group', { name: 'TOTP Code' });
  const code = panel.getByRole('button', { name: 'Current code' });
  const bar = panel.getByRole('progressbar');
  await code.waitFor();

  // Page and host both at 1111111108 s: two seconds left in step 37037036. The panels'
  // clock ticks at whole seconds, so the page runs through one.
  await pauseClock(page);
  await setHostClock(1111111109);
  await page.clock.setSystemTime(1111111107_500);
  await page.clock.runFor(1000);
  await panel.getByText('081804', { exact: true }).waitFor();
  await panel.getByText('050471 (2s)').waitFor();
  assert.equal(await bar.getAttribute('aria-valuenow'), '2');
  await screenshot(page, 'vault-totp-panel');

  // The next step: the page asks again and the host, now at 1111111111 s, answers its code.
  await setHostClock(1111111111);
  await page.clock.runFor(2000);
  await panel.getByText('050471', { exact: true }).waitFor();
  assert.equal(await bar.getAttribute('aria-valuenow'), '30');

  // 17 seconds into the step: 13 left, the bar 43.3 % wide in amber to orange.
  await page.clock.runFor(17_000);
  await panel.getByText('13s', { exact: true }).waitFor();
  // The filled part as drawn, once its one-second easing has run.
  await page.waitForFunction((el) => {
    const filled = el.getBoundingClientRect().width / el.parentElement.getBoundingClientRect().width;
    return Math.abs(filled - 13 / 30) < 0.002;
  }, await bar.elementHandle());
  const style = await bar.getAttribute('style');
  assert.match(style, /rgb\(245, 158, 11\).*rgb\(249, 115, 22\)|#f59e0b.*#f97316/);
  assert.equal(await code.textContent(), '050471');
  assert.deepEqual(problems, []);
  await setHostClock(null);
  await context.close();
});

test('the QR image of the secret reads back to its Key URI', { skip: world.skip }, async () => {
  const { page, context } = await openPage(world.browser, world.bridge);
  await logInThroughPage(page, PASSWORD);
  const cardOf = page.getByRole('article', { name: 'Example Co: Mail' });
  await cardOf.getByRole('button', { name: 'QR Code' }).click();
  const image = cardOf.getByAltText('TOTP QR Code');
  await image.waitFor();
  await cardOf.screenshot({ path: join(repoRoot, 'test-output', 'vault-totp-qr.png') });

  const source = await image.getAttribute('src');
  assert.match(source, /^data:image\/png;base64,/);
  const png = PNG.sync.read(Buffer.from(source.slice(source.indexOf(',') + 1), 'base64'));
  const found = jsQR(new Uint8ClampedArray(png.data), png.width, png.height);
  assert.equal(found?.data, `otpauth://totp/Example%20Co%3A%20Mail:ann%40example.com?secret=${SEED}&issuer=Example%20Co%3A%20Mail`);
  assert.equal(await cardOf.locator('#qrcode-container-otp img').count(), 1);
  await context.close();
});
