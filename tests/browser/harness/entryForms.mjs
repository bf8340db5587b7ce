// Steps through the entry forms as a person would, in English, and QR images to feed them.
import { after, before } from 'node:test';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { openPage, repoRoot, startWorld } from './index.mjs';
import { logInThroughPage } from './screens.mjs';

const QRCode = createRequire(join(repoRoot, 'ui', 'package.json'))('qrcode');

export const qrPng = (text) => QRCode.toBuffer(text, { type: 'png', width: 240, margin: 2 });

export async function openAddForm(page) {
  await page.getByRole('button', { name: 'Add', exact: true }).first().click();
  const form = page.getByRole('dialog', { name: 'Add New Record' });
  await form.waitFor();
  return form;
}

export async function choose(form, selectLabel, optionText) {
  await form.getByRole('button', { name: selectLabel }).click();
  await form.getByRole('listbox', { name: selectLabel }).getByRole('option', { name: optionText, exact: true }).click();
}

// Pastes clipboard content into an input the way the browser delivers a paste.
export async function pasteInto(locator, { text, png }) {
  await locator.evaluate(
    (input, { text, png }) => {
      const data = new DataTransfer();
      if (text !== undefined) data.setData('text/plain', text);
      if (png) data.items.add(new File([Uint8Array.from(atob(png), (c) => c.charCodeAt(0))], 'qr.png', { type: 'image/png' }));
      input.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    },
    { text, png: png?.toString('base64') },
  );
}

export async function chooseImageFile(page, form, png) {
  const chooser = page.waitForEvent('filechooser');
  await form.getByRole('button', { name: 'Select Image' }).click();
  await (await chooser).setFiles({ name: 'qr.png', mimeType: 'image/png', buffer: png });
}

export async function valueBecomes(page, locator, expected) {
  await page.waitForFunction(([input, value]) => input.value === value, [await locator.elementHandle(), expected]);
}

// Submits the form and waits for its owner to close it.
export async function save(form, label) {
  await form.getByRole('button', { name: label }).click();
  await form.waitFor({ state: 'detached' });
}

// The page of `world`, unlocked with `password`, in a window tall enough for the forms.
export async function openVault(world, password) {
  const { page, context, problems } = await openPage(world.browser, world.bridge, { viewport: { width: 1200, height: 900 } });
  await logInThroughPage(page, password);
  return { page, context, problems };
}

// The stored entry whose website is `website`, read through the host.
export async function storedEntry(world, password, website) {
  return (await world.bridge.invoke('load_passwords', { masterPassword: password })).find((e) => e.website === website);
}

// A forms test file's world: a vault under `password`, with a "Work" group when asked for,
// closed after the file. `group` is the stored group once the file's tests run;
// `storedBy(website)` reads an entry back through the host.
export async function formsWorld(password, needs, { workGroup = false } = {}) {
  const world = await startWorld({ needs });
  const forms = { world, group: null, storedBy: (website) => storedEntry(world, password, website) };
  before(async () => {
    if (world.skip) return;
    await world.bridge.invoke('setup_master_password', { password });
    if (workGroup) forms.group = await world.bridge.invoke('add_group', { name: 'Work', color: '#EF4444', icon: 'Finance/wallet-fill', iconColor: '#ffffff' });
  });
  after(async () => world.close());
  return forms;
}
