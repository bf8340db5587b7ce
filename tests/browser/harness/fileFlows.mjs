// Steps of the file import and export flows as a person takes them, with the native
// dialogs answered through the test bridge.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { openPage } from './index.mjs';
import { logInThroughPage } from './screens.mjs';

// Resolves to the text of the page's next message dialog, once it is answered with `answer`
// (true for OK, false for Cancel).
export async function nextMessage(page, bridge, answer) {
  const request = await page.waitForRequest((r) => r.url().endsWith('/__ipc') && (r.postData() ?? '').includes('"plugin:dialog|message"'), {
    timeout: 30000,
  });
  await bridge.answerDialog('message', answer);
  // The bridge logs the dialog when it takes the request, which can be after the page sent
  // it; its reply comes only once the dialog is logged and answered.
  await request.response();
  return JSON.parse(request.postData()).args.message;
}

// Resolves to the text of the page's next alert, after pressing its OK button.
export const nextAlert = (page, bridge) => nextMessage(page, bridge, true);

export async function openDashboard(page) {
  const tab = page.getByRole('tab', { name: /^(Dashboard|操作面板)$/ });
  await tab.click();
  await page.getByRole('tab', { name: /^(Dashboard|操作面板)$/, selected: true }).waitFor();
}

// Opens the chooser with its dashboard card's button and picks `format` (the format's
// visible name). The button shows while the pointer rests on the card.
export async function chooseFormat(page, { card, format }) {
  await page.getByRole('button', { name: card, exact: true }).click();
  const chooser = page.getByRole('dialog');
  await chooser.getByRole('radio', { name: format }).click();
  return chooser;
}

// Runs an import of the file at `path` as `format` and leaves the flow at its next step.
export async function startImport(page, bridge, format, path) {
  await openDashboard(page);
  const chooser = await chooseFormat(page, { card: 'Import Data', format });
  await bridge.answerDialog('open', path);
  await chooser.getByRole('button', { name: 'Start Import' }).click();
}

export async function startExport(page, bridge, format, path) {
  await openDashboard(page);
  const chooser = await chooseFormat(page, { card: 'Create Backup', format });
  await bridge.answerDialog('save', path);
  await chooser.getByRole('button', { name: 'Start Export' }).click();
}

// The stored entries, keyed by "website|username", each as the fields named in `fields`.
export async function vaultBy(bridge, masterPassword, fields = ['password']) {
  const entries = await bridge.invoke('load_passwords', { masterPassword });
  return Object.fromEntries(
    entries.map((e) => [`${e.website}|${e.username}`, fields.length === 1 ? e[fields[0]] : Object.fromEntries(fields.map((f) => [f, e[f]]))]),
  );
}

// Stores `passwords` as the whole vault, already normalised, so that no later load by the
// page writes the vault back behind the test's back.
export async function setVault(bridge, masterPassword, passwords) {
  await bridge.invoke('save_passwords', { passwords, masterPassword });
  await bridge.invoke('load_passwords', { masterPassword });
}

// One test file's vault and file folder in `world`, under `masterPassword`. Call
// `prepare()` once before the tests: it sets the vault up and makes the folder.
export function vaultSteps(world, masterPassword) {
  let files;
  const steps = {
    prepare: async () => {
      await world.bridge.invoke('setup_master_password', { password: masterPassword });
      files = join(world.home.root, 'files');
      mkdirSync(files);
    },
    // A path in the test's own file folder.
    file: (name) => join(files, name),
    setVault: (passwords) => setVault(world.bridge, masterPassword, passwords),
    vault: () => world.bridge.invoke('load_passwords', { masterPassword }),
    loggedIn: async (options) => {
      const opened = await openPage(world.browser, world.bridge, options);
      await logInThroughPage(opened.page, masterPassword);
      return opened;
    },
    // An import or export run to its alert, whose text the promise gives.
    importing: async (page, format, path) => {
      const alerted = nextAlert(page, world.bridge);
      await startImport(page, world.bridge, format, path);
      return alerted;
    },
    exporting: async (page, format, path) => {
      const alerted = nextAlert(page, world.bridge);
      await startExport(page, world.bridge, format, path);
      return alerted;
    },
  };
  return steps;
}
