// What the entry forms hold, what they hand to their owner, and the helpers behind their
// inputs: splitting a pasted address, reading a one-time-code secret from a QR text, and a
// local password when the host generator fails.

export const ENTRY_KINDS = ['password', 'mfa', 'base64', 'string', 'json'];

// The inputs each kind shows besides the common ones; all of them are required. A kind
// outside the five shows `username` only.
const KIND_INPUTS = {
  password: ['username', 'password'],
  mfa: ['secret'],
  base64: ['username', 'base64Data'],
  string: ['username', 'stringData'],
  json: ['username', 'jsonData'],
};

export function kindInputs(type) {
  return KIND_INPUTS[type] ?? ['username'];
}

export function isKnownKind(type) {
  return Object.hasOwn(KIND_INPUTS, type);
}

const TEXT_KEYS = ['website', 'url', 'urlSuffix', 'username', 'password', 'secret', 'base64Data', 'stringData', 'jsonData', 'notes'];

// Every key of the form state; the edit form lays all of them over the entry.
export const STATE_KEYS = ['type', ...TEXT_KEYS, 'showUrl', 'groupId'];

export function initialAddState() {
  return {
    type: 'password',
    ...Object.fromEntries(TEXT_KEYS.map((key) => [key, ''])),
    showUrl: true,
    description: '',
    groupId: null,
  };
}

export function initialEditState(entry) {
  return {
    type: entry.type || 'password',
    ...Object.fromEntries(TEXT_KEYS.map((key) => [key, entry[key] ?? ''])),
    showUrl: Object.hasOwn(entry, 'showUrl') ? entry.showUrl : true,
    groupId: entry.groupId ?? null,
  };
}

// The new entry: the common keys and the chosen kind's inputs only (text left in the
// inputs of a kind chosen earlier is not sent); `description` repeats `website`.
export function addFormRecord(state) {
  const record = {
    website: state.website,
    url: state.url,
    urlSuffix: state.urlSuffix,
    showUrl: state.showUrl,
    notes: state.notes,
    type: state.type,
    groupId: state.groupId,
  };
  for (const key of kindInputs(state.type)) record[key] = state[key];
  record.description = state.website;
  return record;
}

// The changed entry: the entry as given with every state key laid over it; keys the form
// does not know (id, dates, usage count, description, …) pass through.
export function editFormRecord(entry, state) {
  const record = { ...entry };
  for (const key of STATE_KEYS) record[key] = state[key];
  return record;
}

const LOGIN_SUFFIXES = ['/user/login', '/login', '/signin', '/auth', '/account'];

// A pasted address as {base, suffix}. A known login suffix at the end (any case) is cut
// off in its pasted spelling; otherwise an absolute URL with a path is split into its
// origin and path + query + fragment; anything else stays whole (trimmed).
export function splitUrlSuffix(text) {
  const trimmed = String(text).trim();
  const lower = trimmed.toLowerCase();
  for (const suffix of LOGIN_SUFFIXES) {
    if (lower.endsWith(suffix)) {
      const cut = trimmed.length - suffix.length;
      return { base: trimmed.slice(0, cut), suffix: trimmed.slice(cut) };
    }
  }
  let url;
  try {
    url = new URL(trimmed);
  } catch {
    return { base: trimmed, suffix: '' };
  }
  // Schemes without an origin ("mailto:", "localhost:8080/x" read as a scheme) would give
  // the base "null"; such text stays whole.
  if (url.pathname === '' || url.pathname === '/' || url.origin === 'null') return { base: trimmed, suffix: '' };
  return { base: url.origin, suffix: url.pathname + url.search + url.hash };
}

const BASE32_SECRET = /^[A-Z2-7]{26,32}$/;
const SECRET_PARAMETER = /secret=([A-Z2-7]{26,32})/i;

function fromKeyUri(text) {
  const url = new URL(text);
  const secret = url.searchParams.get('secret') ?? '';
  const parts = url.pathname.split(':');
  const labelIssuer = decodeURIComponent(parts[0].replace(/^\//, ''));
  const account = parts.length >= 2 ? decodeURIComponent(parts[1]) : '';
  const website = url.searchParams.get('issuer') || labelIssuer;
  return { secret, website, username: account, description: account ? `${website} - ${account}` : website };
}

// The one-time-code details in a decoded QR text: an otpauth key URI, a bare upper-case
// Base32 secret, or a "secret=" parameter anywhere in the text. Null when none is found.
// The secret is kept as given, except that a "secret=" match is upper-cased.
export function extractMfaInfo(text) {
  try {
    if (text.startsWith('otpauth://')) return fromKeyUri(text);
    if (BASE32_SECRET.test(text)) return { secret: text, website: '', username: '', description: '' };
    const match = SECRET_PARAMETER.exec(text);
    if (match) return { secret: match[1].toUpperCase(), website: '', username: '', description: '' };
    return null;
  } catch (e) {
    console.error('提取信息失败:', e);
    return null;
  }
}

// The form state after a captured secret: `secret` always, `website`, `username` and
// `notes` only by non-empty values.
export function applyMfaInfo(state, info) {
  const next = { ...state, secret: info.secret };
  if (info.website) next.website = info.website;
  if (info.username) next.username = info.username;
  if (info.description) next.notes = info.description;
  return next;
}

const FALLBACK_ALPHABET = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*';
const FALLBACK_LENGTH = 16;
// The largest multiple of the alphabet size that fits a byte: bytes at or above it are
// drawn again, so every character is equally likely.
const UNBIASED_LIMIT = 256 - (256 % FALLBACK_ALPHABET.length);

// 16 characters drawn uniformly from 70 with the browser's cryptographic random source.
export function fallbackPassword(fillRandom = (bytes) => crypto.getRandomValues(bytes)) {
  let out = '';
  while (out.length < FALLBACK_LENGTH) {
    const bytes = fillRandom(new Uint8Array(32));
    for (const byte of bytes) {
      if (byte < UNBIASED_LIMIT && out.length < FALLBACK_LENGTH) out += FALLBACK_ALPHABET[byte % FALLBACK_ALPHABET.length];
    }
  }
  return out;
}

// The character classes of the host's generator, in its order.
const GENERATOR_CLASSES = [
  ['includeLowercase', 'abcdefghijklmnopqrstuvwxyz'],
  ['includeUppercase', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'],
  ['includeNumbers', '0123456789'],
  ['includeSymbols', '!@#$%^&*()-_=+[]{}|;:,.<>?'],
];
const LOOK_ALIKES = '0O1l';
const GENERATED_DEFAULT_LENGTH = 16;
const GENERATED_MAX_LENGTH = 4096;

// How Generate makes a password under the stored generator settings (the `passwordGenerator`
// section): `{ length, host }` with the host generator's arguments when its character list is
// exactly the one asked for (lower-case letters always, nothing excluded, no custom set),
// else `{ length, characters }` to draw from here: the custom set when one is given (each
// character once), else the chosen classes less the look-alikes when asked, lower-case
// letters when no class is left.
export function generatorPlan(generator = {}) {
  const g = generator ?? {};
  const length =
    Number.isInteger(g.defaultLength) && g.defaultLength > 0 ? Math.min(g.defaultLength, GENERATED_MAX_LENGTH) : GENERATED_DEFAULT_LENGTH;
  const custom = typeof g.customCharset === 'string' ? [...new Set(Array.from(g.customCharset))] : [];
  if (custom.length > 0) return { length, characters: custom };
  const excludeSimilar = g.excludeSimilar === true;
  if (g.includeLowercase !== false && !excludeSimilar) {
    return {
      length,
      host: { length, includeUppercase: g.includeUppercase !== false, includeNumbers: g.includeNumbers !== false, includeSymbols: g.includeSymbols !== false },
    };
  }
  const keep = (c) => !excludeSimilar || !LOOK_ALIKES.includes(c);
  let characters = Array.from(GENERATOR_CLASSES.filter(([key]) => g[key] !== false).map(([, list]) => list).join('')).filter(keep);
  if (characters.length === 0) characters = Array.from(GENERATOR_CLASSES[0][1]).filter(keep);
  return { length, characters };
}

// `length` characters drawn uniformly and independently from `characters` with the
// browser's cryptographic random source (words at or past the largest multiple of the list's
// size are drawn again).
export function drawPassword(characters, length, fillRandom = (words) => crypto.getRandomValues(words)) {
  const n = characters.length;
  const limit = 2 ** 32 - (2 ** 32 % n);
  const out = [];
  while (out.length < length) {
    for (const word of fillRandom(new Uint32Array(Math.min(256, 2 * (length - out.length))))) {
      if (word < limit && out.length < length) out.push(characters[word % n]);
    }
  }
  return out.join('');
}
