// Rules of the sending side that hold no state: which entries can be sent, how they are
// grouped and searched, the payload file, and the recording's formats and target length.

export const BUILD_DELAY_MS = 800;
export const GENERATED_PASSWORD_LENGTH = 12;
export const PASSWORD_MODE_KEY = 'cimbar_passwordMode';
export const PASSWORD_MODES = ['none', 'fixed', 'auto'];
export const DEFAULT_PASSWORD_MODE = 'auto';
export const DEFAULT_PAYLOAD_NAME = 'vault.korvane';

// In menu order; the first is the default.
export const EXPORT_FORMATS = [
  { id: 'mp4', label: 'MP4', kind: 'video' },
  { id: 'webm', label: 'WebM', kind: 'video' },
  { id: 'gif', label: 'GIF', kind: 'animated image' },
  { id: 'webp', label: 'WebP', kind: 'still image' },
];

export const VIDEO_MIME_TYPES = ['video/mp4;codecs=avc1', 'video/mp4', 'video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm'];
export const VIDEO_CAPTURE_FPS = 20;
export const GIF_FRAME_DELAY_MS = Math.round(1000 / 12);
export const WEBP_QUALITY = 0.95;

export function passwordModeFrom(stored) {
  return PASSWORD_MODES.includes(stored) ? stored : DEFAULT_PASSWORD_MODE;
}

// An entry's selection key: its `id`, else its `_id`, as text; null when it has neither.
export function entryKey(entry) {
  const value = entry?.id ?? entry?._id;
  return value === undefined || value === null || value === '' ? null : String(value);
}

export function sendableEntries(entries) {
  return (entries ?? []).filter((entry) => entryKey(entry) !== null);
}

export function entryTitle(entry) {
  return entry.title || entry.website || '';
}

export function matchesSearch(entry, search) {
  if (!search) return true;
  const needle = search.toLowerCase();
  return entryTitle(entry).toLowerCase().includes(needle) || String(entry.username ?? '').toLowerCase().includes(needle);
}

// Groups entries for display, in order of first appearance of each label, keeping the
// list's order inside a label. `labels` gives the two fallback texts.
export function groupEntries(entries, groups, { unknownGroup, unbound }) {
  const names = new Map((groups ?? []).map((group) => [group.id, group.name]));
  const byLabel = new Map();
  for (const entry of entries) {
    const hasGroup = entry.groupId !== undefined && entry.groupId !== null && entry.groupId !== '';
    const label = hasGroup ? (names.get(entry.groupId) ?? unknownGroup) : unbound;
    if (!byLabel.has(label)) byLabel.set(label, []);
    byLabel.get(label).push(entry);
  }
  return [...byLabel].map(([label, members]) => ({ label, entries: members }));
}

// The barcode payload file: the whole share reply as compact JSON in UTF-8.
export function payloadFile(reply, now = Date.now()) {
  return { name: `vault-${now}.korvane`, type: 'text/plain', bytes: new TextEncoder().encode(JSON.stringify(reply)) };
}

// Payload bytes one barcode frame carries in each density mode (packets per frame times
// the codec's 128-byte block).
export const FRAME_PAYLOAD_BYTES = { b: 2048, bm: 2048, bu: 2048, '4c': 1024 };

// Seconds after which a recording holds enough frames for a receiver to finish: the time
// one pass of the payload takes at the mode's real rate, with a fifth more and 5 s to spare.
export function recordingTargetSeconds(payloadLength, densityMode, framesPerSecond = 12) {
  if (!payloadLength) return 10;
  const frameBytes = FRAME_PAYLOAD_BYTES[String(densityMode).toLowerCase()] ?? FRAME_PAYLOAD_BYTES.b;
  const perSecond = frameBytes * (framesPerSecond > 0 ? framesPerSecond : 12);
  return Math.max(10, Math.ceil(1.2 * Math.ceil(payloadLength / perSecond)) + 5);
}

// The first video type the recorder supports, else plain WebM. WebM is tried first when
// it was chosen; a recorder without WebM (WebKit records only MP4) records MP4 instead. The
// extension follows the container, so the file always holds what its name says.
export function pickVideoMime(formatId, isTypeSupported) {
  const webm = VIDEO_MIME_TYPES.filter((type) => type.startsWith('video/webm'));
  const candidates = formatId === 'webm' ? [...webm, ...VIDEO_MIME_TYPES.filter((type) => !webm.includes(type))] : VIDEO_MIME_TYPES;
  return candidates.find((type) => isTypeSupported(type)) ?? 'video/webm';
}

export function videoExtension(mime) {
  return mime.includes('mp4') ? 'mp4' : 'webm';
}

// The save dialog's filter and default name of a recording; `stillName` names the filter of
// a WebP still in the interface language.
export function saveTarget(formatId, extension, densityMode, stillName = 'WebP Image') {
  if (formatId === 'gif') return { filters: [{ name: 'GIF', extensions: ['gif'] }], name: `cimbar-${densityMode}.gif` };
  if (formatId === 'webp') return { filters: [{ name: stillName, extensions: ['webp'] }], name: `cimbar-${densityMode}.webp` };
  return { filters: [{ name: formatId.toUpperCase(), extensions: [extension] }], name: `cimbar-${densityMode}.${extension}` };
}
