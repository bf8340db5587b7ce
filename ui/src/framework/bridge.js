// The page side of the host bridge: one named command in, one JSON reply out, plus thin
// wrappers over the dialog, file-access and shell plug-ins. Host errors always arrive as
// plain strings, never as Error objects.

const BASE64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';

// Standard alphabet with padding; binary data never crosses the bridge as a typed array.
export function bytesToBase64(bytes) {
  const u8 = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  let out = '';
  for (let i = 0; i < u8.length; i += 3) {
    const n = (u8[i] << 16) | ((u8[i + 1] ?? 0) << 8) | (u8[i + 2] ?? 0);
    out += BASE64[(n >> 18) & 63] + BASE64[(n >> 12) & 63];
    out += i + 1 < u8.length ? BASE64[(n >> 6) & 63] : '=';
    out += i + 2 < u8.length ? BASE64[n & 63] : '=';
  }
  return out;
}

export function base64ToBytes(text) {
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
  const bin = atob(text);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i += 1) out[i] = bin.charCodeAt(i);
  return out;
}

// Builds the library over a transport with `post(text) -> Promise<string>`. Without one,
// every call fails with "host bridge unavailable".
export function createBridge(ipc) {
  async function invoke(cmd, args = {}) {
    if (!ipc) throw 'host bridge unavailable';
    let text;
    try {
      text = await ipc.post(JSON.stringify({ cmd, args }));
    } catch (e) {
      throw e && typeof e.message === 'string' ? e.message : String(e);
    }
    if (typeof text !== 'string') throw 'internal_error: no reply';
    const env = JSON.parse(text);
    if (env.ok === true) return env.value ?? null;
    throw String(env.error);
  }

  // A native dialog takes the window's focus while it is open; `dialogOpen()` tells the
  // page that a blur comes from one of its own dialogs, not from the user leaving.
  let dialogsOpen = 0;
  const viaDialog = async (cmd, args) => {
    dialogsOpen += 1;
    try {
      return await invoke(cmd, args);
    } finally {
      dialogsOpen -= 1;
    }
  };
  const dialog = {
    // Resolves to the chosen path, or null when the user cancelled.
    open: (options = {}) => viaDialog('plugin:dialog|open', options),
    save: (options = {}) => viaDialog('plugin:dialog|save', options),
    // Resolves to true only when the user pressed OK.
    message: (message, options = {}) => viaDialog('plugin:dialog|message', { ...options, message }),
  };
  const dialogOpen = () => dialogsOpen > 0;

  const fs = {
    readTextFile: (path) => invoke('plugin:fs|read_text_file', { path }),
    readFile: async (path) => base64ToBytes(await invoke('plugin:fs|read_file', { path })),
    writeFile: (path, bytes) => invoke('plugin:fs|write_file', { path, data: bytesToBase64(bytes) }),
    writeTextFile: (path, contents) => invoke('plugin:fs|write_text_file', { path, contents }),
  };

  const shell = {
    open: (url) => invoke('plugin:shell|open', { url }),
  };

  return { invoke, dialog, dialogOpen, fs, shell };
}
