// Answers of the command layer when the page runs in a plain browser, without the host.

const CHARSET = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*';

function randomIndex(limit, random) {
  // Rejection sampling keeps every character equally likely.
  const bound = Math.floor(0x100000000 / limit) * limit;
  for (;;) {
    const value = random();
    if (value < bound) return value % limit;
  }
}

function cryptoRandom() {
  return crypto.getRandomValues(new Uint32Array(1))[0];
}

export function browserPassword(length, random = cryptoRandom) {
  const n = length || 16;
  let out = '';
  for (let i = 0; i < n; i += 1) out += CHARSET[randomIndex(CHARSET.length, random)];
  return out;
}

export function createBrowserInvoke() {
  return async function invoke(command, args = {}) {
    console.warn('[Browser Mode] invoke', command, args);
    switch (command) {
      case 'check_setup_status':
        return { isInitialized: true, success: true };
      case 'generate_password':
        return browserPassword(args.length);
      case 'get_settings':
        return { success: true, settings: {} };
      case 'get_groups':
      case 'load_passwords':
        return [];
      default:
        return null;
    }
  };
}
