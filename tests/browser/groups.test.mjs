import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, screenshot, startWorld } from './harness/index.mjs';
import { logInThroughPage } from './harness/screens.mjs';

const PASSWORD = 'groups pw';
const NEEDS = ['check_setup_status', 'setup_master_password', 'verify_master_password', 'get_groups', 'add_group', 'update_group', 'delete_group', 'reorder_groups'];
const world = await startWorld({ needs: NEEDS });
before(async () => {
  if (world.skip) return;
  await world.bridge.invoke('setup_master_password', { password: PASSWORD });
});
after(async () => world.close());

const hostGroups = async () =>
  (await world.bridge.invoke('get_groups', {})).map(({ name, color, icon, iconColor, order }) => ({ name, color, icon, iconColor, order }));

async function removeAllGroups() {
  for (const { id } of await world.bridge.invoke('get_groups', {})) await world.bridge.invoke('delete_group', { id });
}

const messages = async () => (await world.bridge.dialogs()).filter((d) => d.kind === 'message');

// Waits until message box number `index` (counted from 0) has been shown and answered.
async function answeredMessage(index) {
  for (;;) {
    const shown = (await messages())[index];
    if (shown && 'answer' in shown) return shown;
    await new Promise((resolve) => setImmediate(resolve));
  }
}

async function openManager() {
  const { page, context, problems } = await openPage(world.browser, world.bridge);
  await logInThroughPage(page, PASSWORD);
  await page.getByRole('button', { name: 'Manage Groups' }).click();
  const dialog = page.getByRole('dialog', { name: 'Manage Groups' });
  await dialog.waitFor();
  return { page, context, problems, dialog };
}

// The mask file of the icon drawn in a group's row, fetched by the page as it draws it.
async function rowIcon(dialog, name) {
  const row = dialog.getByRole('listitem').filter({ hasText: name });
  return row.evaluate(async (li) => {
    const el = [...li.querySelectorAll('span')].find((s) => s.style.maskImage || s.style.webkitMaskImage);
    const url = /url\("?([^")]+)"?\)/.exec(el.style.maskImage || el.style.webkitMaskImage)[1];
    const response = await fetch(url);
    const body = await response.text();
    const drawn = await new Promise((resolve) => {
      const image = new Image();
      image.onload = () => resolve(true);
      image.onerror = () => resolve(false);
      image.src = url;
    });
    return { url, status: response.status, isSvg: body.trimStart().startsWith('<svg'), drawn };
  });
}

async function createGroup(dialog, { name, color, iconColor, tab, icon }) {
  await dialog.getByPlaceholder("Group name, e.g., 'Work', 'Personal'").fill(name);
  if (color) await dialog.getByRole('group', { name: 'Tag Background' }).getByRole('button', { name: color, exact: true }).click();
  if (iconColor) await dialog.getByRole('group', { name: 'Icon Color' }).getByRole('button', { name: iconColor, exact: true }).click();
  if (tab) await dialog.getByRole('tab', { name: tab }).click();
  if (icon) await dialog.getByRole('button', { name: icon, exact: true }).click();
  await dialog.getByRole('button', { name: 'Create Group' }).click();
  await dialog.getByRole('listitem').filter({ hasText: name }).waitFor();
}

test('groups are created with colours and icons, edited, reordered and deleted', { skip: world.skip }, async () => {
  await removeAllGroups();
  const { page, context, problems, dialog } = await openManager();
  await dialog.getByText('No groups yet, create your first one').waitFor();

  await createGroup(dialog, { name: 'Work', color: 'red', iconColor: 'yellow', tab: 'Finance', icon: 'wallet' });
  await createGroup(dialog, { name: 'Travel', color: 'teal', tab: 'Finance', icon: 'luggage deposit' });
  await createGroup(dialog, { name: 'Friends', tab: 'User', icon: 'user smile' });
  await dialog.getByText('Existing Groups (3)').waitFor();
  await dialog.getByRole('tab', { name: 'Device' }).click();
  await screenshot(page, 'groups-manager');

  assert.deepEqual(await hostGroups(), [
    { name: 'Work', color: '#EF4444', icon: 'Finance/wallet-fill', iconColor: '#F59E0B', order: 0 },
    { name: 'Travel', color: '#14B8A6', icon: 'Map/luggage-deposit-fill', iconColor: '#ffffff', order: 1 },
    { name: 'Friends', color: '#3B82F6', icon: 'User & Faces/user-smile-fill', iconColor: '#ffffff', order: 2 },
  ]);
  for (const name of ['Work', 'Travel', 'Friends']) {
    const icon = await rowIcon(dialog, name);
    assert.deepEqual({ status: icon.status, isSvg: icon.isSvg, drawn: icon.drawn }, { status: 200, isSvg: true, drawn: true }, icon.url);
  }
  assert.equal((await rowIcon(dialog, 'Friends')).url, '/icons/User%20&%20Faces/user-smile-fill.svg');

  // Edit name, background (a custom colour), icon colour and icon.
  await dialog.getByRole('listitem').filter({ hasText: 'Work' }).getByRole('button', { name: 'Edit' }).click();
  const editing = page.getByRole('dialog', { name: 'Edit Group' });
  await editing.getByRole('tab', { name: 'Finance', selected: true }).waitFor();
  await editing.getByPlaceholder("Group name, e.g., 'Work', 'Personal'").fill('Office');
  await editing.getByLabel('Tag Background: Optional').fill('#123456');
  await editing.getByRole('group', { name: 'Icon Color' }).getByRole('button', { name: 'gray', exact: true }).click();
  await editing.getByRole('tab', { name: 'System' }).click();
  await editing.getByRole('button', { name: 'lock password', exact: true }).click();
  await screenshot(page, 'groups-icon-picker');
  await editing.getByRole('button', { name: 'Save Changes' }).click();
  await dialog.getByRole('listitem').filter({ hasText: 'Office' }).waitFor();
  assert.deepEqual((await hostGroups())[0], { name: 'Office', color: '#123456', icon: 'System/lock-password-fill', iconColor: '#71717A', order: 0 });

  // Reorder through the command layer; the manager shows the host's order after its next reload.
  const ids = (await world.bridge.invoke('get_groups', {})).map((g) => g.id);
  await page.evaluate((order) => window.api.reorderGroups(order), [ids[2], ids[0], ids[1]]);
  let mark = (await messages()).length;
  await world.bridge.answerDialog('message', true);
  await dialog.getByRole('listitem').filter({ hasText: 'Travel' }).getByRole('button', { name: 'Delete' }).click();
  await dialog.getByText('Existing Groups (2)').waitFor();
  assert.deepEqual(await dialog.getByRole('listitem').allInnerTexts(), ['Friends', 'Office']);
  assert.deepEqual((await hostGroups()).map((g) => g.name), ['Friends', 'Office']);
  const asked = await answeredMessage(mark);
  assert.equal(asked.args.message, "Are you sure you want to delete this group? Passwords will be moved to 'Ungrouped'.");

  // Cancelling the confirmation keeps the group.
  mark = (await messages()).length;
  await world.bridge.answerDialog('message', false);
  await dialog.getByRole('listitem').filter({ hasText: 'Office' }).getByRole('button', { name: 'Delete' }).click();
  assert.equal((await answeredMessage(mark)).answer, false);
  assert.equal((await hostGroups()).length, 2);
  assert.equal(await dialog.getByRole('listitem').count(), 2);

  assert.deepEqual(problems, []);
  await context.close();
});

test('a group icon whose file does not exist is drawn as missing, not as the page', { skip: world.skip }, async () => {
  await removeAllGroups();
  await world.bridge.invoke('add_group', { name: 'Ghost icon', color: '#10B981', icon: 'System/no-such-icon-fill', iconColor: '#ffffff' });
  const { context, dialog } = await openManager();
  await dialog.getByRole('listitem').filter({ hasText: 'Ghost icon' }).waitFor();
  const icon = await rowIcon(dialog, 'Ghost icon');
  assert.equal(icon.url, '/icons/System/no-such-icon-fill.svg');
  assert.equal(icon.status, 404);
  assert.equal(icon.isSvg, false);
  assert.equal(icon.drawn, false);
  await context.close();
});
