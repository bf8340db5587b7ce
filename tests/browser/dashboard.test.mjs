import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, screenshot, startWorld } from './harness/index.mjs';
import { animationsDone, logInThroughPage } from './harness/screens.mjs';

const PASSWORD = 'dashboard pw';
const SEEDED = [
  { website: 'mail.example.com', username: 'ann', password: 'one', dataType: 'password' },
  { website: 'shop.example.com', username: 'bob', password: 'two', dataType: 'password' },
  { website: 'bank.example.com', username: 'cy', password: 'three', dataType: 'password' },
];

const NEEDS = ['check_setup_status', 'setup_master_password', 'verify_master_password', 'get_settings', 'add_password', 'load_passwords'];
const world = await startWorld({ needs: NEEDS });
before(async () => {
  if (world.skip) return;
  await world.bridge.invoke('setup_master_password', { password: PASSWORD });
  for (const entry of SEEDED) await world.bridge.invoke('add_password', { password: entry, masterPassword: PASSWORD });
  await world.bridge.invoke('logout');
});
after(async () => {
  await world.close();
});

const CARDS = ['Add New Password', 'Password Count', 'Security Encryption', 'Export Backup', 'Import Data', 'QR Code Transfer'];

async function openDashboard(options) {
  const opened = await openPage(world.browser, world.bridge, options);
  await logInThroughPage(opened.page, PASSWORD);
  if (opened.page.viewportSize().width >= 768) await opened.page.getByRole('tab', { name: 'Dashboard' }).click();
  else await opened.page.getByRole('button', { name: 'Dashboard' }).click();
  await opened.page.getByRole('heading', { name: 'Password Count' }).waitFor();
  return opened;
}

const cardHeading = (page, name) => page.getByRole('heading', { name, exact: true, level: 3 });
// A card's call-to-action button shows while the pointer rests on the card.
const cta = (page, name) => page.getByRole('region', { name: /^(Dashboard|操作面板)$/ }).getByRole('button', { name, exact: true });

// The call-to-action buttons of the cards that have an action; the count card has none.
const CTAS = ['Add Now', 'How it works', 'Create Backup', 'Import Data', 'Start Transfer'];

test('the count card shows the vault size and follows the list when it is loaded again', { skip: world.skip }, async () => {
  const { page, context, problems } = await openDashboard();
  const dashboard = page.getByRole('region', { name: 'Dashboard' });
  await dashboard.getByText(String(SEEDED.length), { exact: true }).waitFor();
  assert.deepEqual((await dashboard.getByRole('button').allTextContents()).sort(), [...CTAS].sort(), 'every card but the count has its button');
  await animationsDone(page);
  await screenshot(page, 'dashboard-en');

  await cta(page, 'Add Now').click();
  const form = page.getByRole('dialog', { name: 'Add New Record' });
  await form.waitFor();
  await form.getByRole('button', { name: 'Close' }).click();
  await form.waitFor({ state: 'detached' });

  await world.bridge.invoke('add_password', { password: { website: 'new.example.com', username: 'dee', password: 'four' }, masterPassword: PASSWORD });
  await page.getByRole('button', { name: 'Logout' }).click();
  await logInThroughPage(page, PASSWORD);
  await page.getByRole('tab', { name: 'Dashboard' }).click();
  await dashboard.getByText(String(SEEDED.length + 1), { exact: true }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test('the transfer card slides the transfer page in', { skip: world.skip }, async () => {
  const { page, context } = await openDashboard();
  const transferHeading = page.getByRole('heading', { name: 'Barcode Transfer' });
  assert.equal(await transferHeading.count(), 0, 'the overlay is hidden at first');
  // A click anywhere on a card counts, not only on its button.
  const heading = await cardHeading(page, 'QR Code Transfer').boundingBox();
  await page.mouse.click(heading.x + 5, heading.y + heading.height / 2);
  await transferHeading.waitFor();
  await context.close();
});

test('the security window keeps the tab chosen last and closes only by its buttons', { skip: world.skip }, async () => {
  const { page, context, problems } = await openDashboard();
  await cta(page, 'How it works').click();
  const dialog = page.getByRole('dialog', { name: 'Security & Encryption' });
  await dialog.waitFor();
  assert.equal(await dialog.getByRole('tab', { name: 'Overview', selected: true }).count(), 1, 'the overview comes first');
  await dialog.getByRole('heading', { name: 'Zero-Trust Local Encryption' }).waitFor();
  await animationsDone(page);
  await screenshot(page, 'dashboard-security-overview-en');

  await dialog.getByRole('tab', { name: 'Encryption' }).click();
  await dialog.getByRole('heading', { name: 'Algorithm Specs' }).waitFor();
  await dialog.getByText('19456 KiB (19 MiB)').waitFor();
  await dialog.getByText('AES-256-GCM(key, nonce, plaintext) → ciphertext + tag').waitFor();
  await animationsDone(page);
  await screenshot(page, 'dashboard-security-encryption-en');

  await page.mouse.click(5, 5);
  assert.equal(await dialog.count(), 1, 'a click outside leaves the window open');
  await dialog.getByRole('button', { name: 'Close' }).last().click();
  await dialog.waitFor({ state: 'detached' });

  await cta(page, 'How it works').click();
  await dialog.getByRole('tab', { name: 'Encryption', selected: true }).waitFor();
  await dialog.getByRole('tab', { name: 'Architecture' }).click();
  await dialog.getByText('File System I/O').waitFor();
  await dialog.getByText('passwords.enc').waitFor();
  await animationsDone(page);
  await screenshot(page, 'dashboard-security-architecture-en');
  await dialog.getByRole('button', { name: 'Close' }).first().click();
  await dialog.waitFor({ state: 'detached' });
  assert.deepEqual(problems, []);
  await context.close();
});

test('below 1024 pixels the cards stand one below the other in order and scroll into reach', { skip: world.skip }, async () => {
  const { page, context } = await openDashboard({ viewport: { width: 800, height: 700 } });
  const boxes = [];
  for (const name of CARDS) boxes.push(await cardHeading(page, name).boundingBox());
  for (let i = 1; i < boxes.length; i += 1) assert.ok(boxes[i].y > boxes[i - 1].y + 100, `${CARDS[i]} stands below ${CARDS[i - 1]}`);
  await cardHeading(page, 'QR Code Transfer').scrollIntoViewIfNeeded();
  const last = await cardHeading(page, 'QR Code Transfer').boundingBox();
  assert.ok(last.y >= 0 && last.y < 700, 'the last card can be scrolled into view');
  await animationsDone(page);
  await screenshot(page, 'dashboard-narrow-en');
  await context.close();
});

test('on a wide window the cards take their three-column places', { skip: world.skip }, async () => {
  const { page, context } = await openDashboard({ viewport: { width: 1280, height: 860 } });
  const box = async (name) => cardHeading(page, name).boundingBox();
  const [add, count, security, exportCard, importCard, transfer] = await Promise.all(CARDS.map(box));
  assert.ok(count.x < add.x && add.x < importCard.x, 'count, add and import fill the three columns');
  assert.ok(Math.abs(count.x - security.x) < 2 && security.y > count.y, 'security sits below the count');
  assert.ok(Math.abs(importCard.x - exportCard.x) < 2 && importCard.y < exportCard.y && exportCard.y < transfer.y, 'import, export and transfer share the right column');
  await context.close();
});

test('the dashboard in Chinese', { skip: world.skip }, async () => {
  const { page, context } = await openPage(world.browser, world.bridge, { storage: { i18nextLng: 'zh-CN' } });
  await page.getByRole('heading', { name: '欢迎回来' }).waitFor();
  await page.getByLabel('主密码', { exact: true }).fill(PASSWORD);
  await page.getByRole('button', { name: '解锁保险库' }).click();
  await page.getByRole('tab', { name: '操作面板' }).click();
  await cardHeading(page, '密码数量').waitFor();
  await animationsDone(page);
  await screenshot(page, 'dashboard-zh');
  await cta(page, '了解原理').click();
  await page.getByRole('dialog', { name: '安全加密原理' }).waitFor();
  await animationsDone(page);
  await screenshot(page, 'dashboard-security-zh');
  await context.close();
});
