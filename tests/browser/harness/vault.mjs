// Seeding and reading the vault straight through the host, as the page's import would.

// Adds `entries` in one import (each needs its own website and username pair).
export async function seedEntries(bridge, masterPassword, entries) {
  await bridge.invoke('process_import_with_resolution', {
    passwords: entries,
    resolution: { mode: 'add', conflicts: {} },
    masterPassword,
  });
}

export async function storedEntries(bridge, masterPassword) {
  return bridge.invoke('load_passwords', { masterPassword });
}

// Replaces the `ui` settings section, keeping what is not named.
export async function setUiSettings(bridge, changes) {
  const { settings } = await bridge.invoke('get_settings');
  await bridge.invoke('update_setting', { key: 'ui', value: { ...settings.ui, ...changes } });
}
