// Pure rules of the receiving side: decoder modes per frame, the progress bar, the stuck
// check, what a decoded file is, and the arguments of the unpack request.

export const DECODER_MODES = ['auto', 'b', 'bm', 'bu', '4c'];
export const DECODER_MODE_NUMBERS = { auto: 0, b: 68, bm: 67, bu: 66, '4c': 4 };
// In "auto" each mode is tried for three consecutive frames, in this order.
export const AUTO_MODE_CYCLE = [66, 68, 67, 4];
const FRAMES_PER_AUTO_MODE = 3;

export const FALLBACK_FILENAME = 'vault.korvane';
export const STUCK_AFTER_MS = 20_000;

// The longest side of a picture handed to the decoder: a 2560 x 1440 desktop or a camera
// goes at its own size, so the barcode keeps every pixel it was captured with; larger
// pictures are scaled down to this, keeping their shape.
export const MAX_FRAME_SIDE = 2560;
const MIN_FRAME_SIDE = 16;

// The size a captured picture of `width` x `height` is decoded at, or null when the
// picture has no usable size yet.
export function frameSize(width, height) {
  if (!(width > 0) || !(height > 0)) return null;
  const scale = Math.min(1, MAX_FRAME_SIDE / Math.max(width, height));
  const w = Math.round(width * scale);
  const h = Math.round(height * scale);
  return w >= MIN_FRAME_SIDE && h >= MIN_FRAME_SIDE ? { width: w, height: h } : null;
}

// `sentBefore` is the number of frames sent before this one (the first frame is 0).
export function frameMode(choice, sentBefore) {
  if (choice !== 'auto' && choice in DECODER_MODE_NUMBERS) return DECODER_MODE_NUMBERS[choice];
  return AUTO_MODE_CYCLE[Math.floor(sentBefore / FRAMES_PER_AUTO_MODE) % AUTO_MODE_CYCLE.length];
}

// The new best progress when `reported` beats `best`, else null: the bar never moves back
// and never reaches 100 before the file is complete.
export function raisedProgress(best, reported) {
  if (typeof reported !== 'number' || !Number.isFinite(reported)) return null;
  const value = Math.min(99, Math.max(0, Math.round(reported)));
  return value > best ? value : null;
}

// A source that never showed progress is never stuck.
export function isStuck(best, lastRiseAt, now) {
  return best > 0 && best < 100 && now - lastRiseAt > STUCK_AFTER_MS;
}

// A media file that has shown no progress for as long as the stuck check waits holds no
// barcode the decoder can read (a looping image would otherwise play for ever).
export function holdsNoBarcode(best, startedAt, now) {
  return best === 0 && now - startedAt > STUCK_AFTER_MS;
}

function decodedJson(bytes) {
  try {
    return JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  } catch {
    return undefined;
  }
}

// A share reply is a JSON object holding `encrypted` or `passwords`; anything else
// (another JSON value, text that is not JSON, bytes that are not UTF-8) is a plain file.
export function sharePayloadOf(bytes) {
  const value = decodedJson(bytes);
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return null;
  if (!('encrypted' in value) && !('passwords' in value)) return null;
  const meta = value.meta !== null && typeof value.meta === 'object' ? value.meta : {};
  return { meta, encrypted: value.encrypted, passwords: value.passwords };
}

// The barcode names its own file, so the name is cut down to a harmless base name before
// it is offered for saving: no folders, no control or reserved characters, no leading dots.
export function safeBaseName(name) {
  const text = typeof name === 'string' ? name : '';
  const base = text.split(/[/\\]/).pop() ?? '';
  const cleaned = base
    .replace(/[\u0000-\u001f\u007f]/g, '')
    .replace(/[<>:"|?*]/g, '_')
    .trim()
    .replace(/^\.+/, '');
  return cleaned === '' ? FALLBACK_FILENAME : cleaned;
}

// Arguments of `prepare_cimbar_import`: the password is decrypted with only when the sender
// said it set one; blanks around the typed password are dropped.
export function unpackArgs(payload, typedPassword, masterPassword) {
  const trimmed = String(typedPassword ?? '').trim();
  return {
    data: payload.encrypted,
    sharePasswordSet: payload.meta?.sharePasswordSet === true,
    sharePassword: trimmed === '' ? null : trimmed,
    masterPassword: typeof masterPassword === 'string' ? masterPassword : '',
  };
}

// What the preview lists for a received list: the incoming side of each conflict, then the
// new entries; the received list itself when the analysis names neither.
export function previewOfAnalysis(reply, received) {
  const analysis = reply?.analysis ?? {};
  const conflicts = Array.isArray(analysis.conflicts) ? analysis.conflicts : [];
  const fresh = Array.isArray(analysis.new) ? analysis.new : [];
  const listed = [...conflicts.map((c) => c.imported), ...fresh];
  return { importData: listed.length > 0 ? listed : received, conflicts };
}
