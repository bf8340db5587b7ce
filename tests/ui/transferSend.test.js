import { beforeEach, describe, expect, test, vi } from 'vitest';
import {
  entryKey,
  groupEntries,
  matchesSearch,
  payloadFile,
  pickVideoMime,
  recordingTargetSeconds,
  saveTarget,
  sendableEntries,
  videoExtension,
} from '../../ui/src/features/transfer/sendRules.js';

describe('sendable entries and their keys', () => {
  test.each([
    ['a text id', { id: 'a1' }, 'a1'],
    ['an _id when id is missing', { _id: 'legacy' }, 'legacy'],
    ['a number id as text', { id: 7 }, '7'],
    ['neither', { title: 'x' }, null],
    ['an empty id and no _id', { id: '' }, null],
  ])('%s', (_name, entry, key) => {
    expect(entryKey(entry)).toBe(key);
  });

  test('entries without a key are left out, the order stays', () => {
    expect(sendableEntries([{ id: 'b' }, { title: 'none' }, { _id: 'a' }]).map(entryKey)).toEqual(['b', 'a']);
  });
});

describe('grouping and search', () => {
  const labels = { unknownGroup: 'Unknown group', unbound: 'Unbound' };
  const groups = [{ id: 'g1', name: 'Work' }];

  test('entries fall under their group, an unknown group or no group, in list order', () => {
    const entries = [
      { id: '1', groupId: 'g1' },
      { id: '2' },
      { id: '3', groupId: 'gone' },
      { id: '4', groupId: 'g1' },
      { id: '5', groupId: '' },
    ];
    expect(groupEntries(entries, groups, labels).map((g) => [g.label, g.entries.map((e) => e.id)])).toEqual([
      ['Work', ['1', '4']],
      ['Unbound', ['2', '5']],
      ['Unknown group', ['3']],
    ]);
  });

  test.each([
    ['empty search lists everything', { title: 'GitHub' }, '', true],
    ['title, ignoring case', { title: 'GitHub', username: 'x' }, 'HUB', true],
    ['website when there is no title', { website: 'mail.example' }, 'mail', true],
    ['the title hides the website', { title: 'Mail', website: 'post.example' }, 'post', false],
    ['user name', { title: 'A', username: 'Alice' }, 'ali', true],
    ['no match', { title: 'A', username: 'b' }, 'zzz', false],
  ])('%s', (_name, entry, search, listed) => {
    expect(matchesSearch(entry, search)).toBe(listed);
  });
});

test('the payload file carries the reply as compact JSON under a time-stamped name', () => {
  const reply = { encrypted: 'QUJD', meta: { count: 2, sharePasswordSet: true }, success: true };
  const file = payloadFile(reply, 1765000000123);
  expect(file.name).toBe('vault-1765000000123.korvane');
  expect(file.type).toBe('text/plain');
  expect(new TextDecoder().decode(file.bytes)).toBe('{"encrypted":"QUJD","meta":{"count":2,"sharePasswordSet":true},"success":true}');
});

describe('recording', () => {
  // One pass at the mode's real rate: bytes per frame x frames per second.
  test.each([
    ['no data', 0, 'bu', 12, 10],
    ['10,000 bytes in BU at 12 fps (24,576 B/s): ceil(1.2 x 1) + 5', 10000, 'bu', 12, 10],
    ['60,000 bytes in BU at 12 fps: ceil(1.2 x 3) + 5', 60000, 'bu', 12, 10],
    ['200,000 bytes in BU at 12 fps: ceil(1.2 x 9) + 5', 200000, 'bu', 12, 16],
    ['200,000 bytes in 4C at 12 fps (12,288 B/s): ceil(1.2 x 17) + 5', 200000, '4C', 12, 26],
    ['200,000 bytes in 4C at 3 fps (3,072 B/s): ceil(1.2 x 66) + 5', 200000, '4c', 3, 85],
    ['500,000 bytes in BM at 12 fps: ceil(1.2 x 21) + 5', 500000, 'bm', 12, 31],
    ['an unknown mode counts as B', 500000, 'x', 12, 31],
  ])('target for %s', (_name, length, mode, fps, seconds) => {
    expect(recordingTargetSeconds(length, mode, fps)).toBe(seconds);
  });

  test.each([
    ['MP4 with H.264', ['video/mp4;codecs=avc1', 'video/webm'], 'mp4', 'video/mp4;codecs=avc1', 'mp4'],
    ['MP4 chosen, only VP8 recordable', ['video/webm;codecs=vp8', 'video/webm'], 'mp4', 'video/webm;codecs=vp8', 'webm'],
    ['WebM chosen while MP4 works records WebM', ['video/mp4', 'video/webm;codecs=vp9'], 'webm', 'video/webm;codecs=vp9', 'webm'],
    ['WebM chosen where only MP4 is recordable records MP4 as .mp4', ['video/mp4;codecs=avc1', 'video/mp4'], 'webm', 'video/mp4;codecs=avc1', 'mp4'],
    ['nothing reported', [], 'mp4', 'video/webm', 'webm'],
  ])('%s', (_name, supported, format, mime, extension) => {
    const picked = pickVideoMime(format, (type) => supported.includes(type));
    expect(picked).toBe(mime);
    expect(videoExtension(picked)).toBe(extension);
  });

  test.each([
    ['mp4', 'webm', 'bu', { filters: [{ name: 'MP4', extensions: ['webm'] }], name: 'cimbar-bu.webm' }],
    ['webm', 'webm', '4c', { filters: [{ name: 'WEBM', extensions: ['webm'] }], name: 'cimbar-4c.webm' }],
    ['gif', 'gif', 'b', { filters: [{ name: 'GIF', extensions: ['gif'] }], name: 'cimbar-b.gif' }],
    ['webp', 'webp', 'bm', { filters: [{ name: 'WebP Image', extensions: ['webp'] }], name: 'cimbar-bm.webp' }],
  ])('%s saves through its filter and name', (format, extension, mode, expected) => {
    expect(saveTarget(format, extension, mode)).toEqual(expected);
  });
});

// A stand-in for the codec module: linear memory, a bump allocator, and the encoder's
// entry points recording what the page fed them.
function fakeCodec({ initResult = 0, failAtChunk = -1 } = {}) {
  const calls = [];
  let next = 16;
  const module = {
    HEAPU8: new Uint8Array(1 << 20),
    _malloc: (size) => {
      const pointer = next;
      next += size;
      return pointer;
    },
    _free: vi.fn(),
    _cimbare_configure: vi.fn(() => 0),
    _cimbare_encode_bufsize: () => 4,
    _cimbare_init_encode: (pointer, length, id) => {
      calls.push(['init', new TextDecoder().decode(module.HEAPU8.slice(pointer, pointer + length)), id]);
      return initResult;
    },
    _cimbare_encode: (pointer, length) => {
      const chunks = calls.filter((c) => c[0] === 'chunk').length;
      if (length > 0 && chunks === failAtChunk) return -1;
      calls.push(length === 0 ? ['finish'] : ['chunk', [...module.HEAPU8.slice(pointer, pointer + length)]]);
      return length === 0 ? 3 : 0;
    },
    _cimbare_render: () => 0,
    _cimbare_next_frame: () => 1,
  };
  return { module, calls };
}

describe('feeding a payload to the encoder', () => {
  let engine;
  beforeEach(async () => {
    vi.resetModules();
    localStorage.clear();
    engine = await import('../../ui/src/lib/cimbar.js');
  });

  async function readyWith(codec) {
    window.Module = codec.module;
    await engine.loadBarcodeEngine(true);
  }

  test('name first, then chunks of the encoder size, then an empty chunk; the data is then shown', async () => {
    const codec = fakeCodec();
    await readyWith(codec);
    const data = new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
    const progress = [];
    expect(await engine.encodePayload(data, 'vault-1.korvane', 'bu', { onProgress: (p) => progress.push(p) })).toBe('ready');
    expect(codec.calls).toEqual([
      ['init', 'vault-1.korvane', -1],
      ['chunk', [1, 2, 3, 4]],
      ['chunk', [5, 6, 7, 8]],
      ['chunk', [9, 10]],
      ['finish'],
    ]);
    expect(progress).toEqual([40, 80, 100]);
    expect(engine.isShowing(data)).toBe(true);
    expect(await engine.encodePayload(data, 'vault-1.korvane', 'bu')).toBe('ready');
    expect(codec.calls).toHaveLength(5);
  });

  test.each([
    ['the file start is refused', { initResult: -1 }],
    ['a chunk is refused', { failAtChunk: 1 }],
  ])('%s: the request fails and the same data is fed again next time', async (_name, failure) => {
    const codec = fakeCodec(failure);
    await readyWith(codec);
    const data = new Uint8Array([1, 2, 3, 4, 5, 6]);
    await expect(engine.encodePayload(data, 'a', 'bu')).rejects.toThrow(/returned -1/);
    expect(engine.isShowing(data)).toBe(false);
    const before = codec.calls.filter((c) => c[0] === 'init').length;
    await expect(engine.encodePayload(data, 'a', 'bu')).rejects.toThrow();
    expect(codec.calls.filter((c) => c[0] === 'init').length).toBe(before + 1);
  });

  test('a reset during feeding stops it unfinished and frees the encoder for the next file', async () => {
    const codec = fakeCodec();
    await readyWith(codec);
    const first = new Uint8Array(12);
    const pending = engine.encodePayload(first, 'first', 'bu');
    engine.forceReset();
    expect(await pending).toBe('stopped');
    expect(codec.calls.some((c) => c[0] === 'finish')).toBe(false);
    const second = new Uint8Array([7]);
    expect(await engine.encodePayload(second, 'second', 'bu')).toBe('ready');
    expect(engine.isShowing(second)).toBe(true);
    expect(engine.isShowing(first)).toBe(false);
  });

  test('a view that goes away mid-feed leaves the encoder free', async () => {
    const codec = fakeCodec();
    await readyWith(codec);
    let mounted = true;
    const pending = engine.encodePayload(new Uint8Array(12), 'gone', 'bu', { isMounted: () => mounted });
    mounted = false;
    expect(await pending).toBe('stopped');
    expect(await engine.encodePayload(new Uint8Array([1]), 'next', 'bu')).toBe('ready');
  });

  test('a second request for other data waits for the running one instead of showing it', async () => {
    const codec = fakeCodec();
    await readyWith(codec);
    const a = new Uint8Array([1, 2, 3, 4, 5]);
    const b = new Uint8Array([9]);
    const [first, second] = await Promise.all([engine.encodePayload(a, 'a', 'bu'), engine.encodePayload(b, 'b', 'bu')]);
    expect([first, second]).toEqual(['ready', 'ready']);
    expect(codec.calls.filter((c) => c[0] === 'init').map((c) => c[1])).toEqual(['a', 'b']);
    expect(engine.isShowing(b)).toBe(true);
  });

  test('a module that never starts fails the load after 15 s, and the next load tries again', async () => {
    vi.useFakeTimers();
    try {
      delete window.Module;
      const first = engine.loadBarcodeEngine();
      expect(engine.loadBarcodeEngine()).toBe(first);
      expect(document.querySelectorAll('#cimbar-engine-singleton')).toHaveLength(1);
      const failed = expect(first).rejects.toThrow('加载超时');
      await vi.advanceTimersByTimeAsync(15000);
      await failed;
      expect(engine.loadBarcodeEngine()).not.toBe(first);
    } finally {
      vi.useRealTimers();
      document.getElementById('cimbar-engine-singleton')?.remove();
    }
  });

  test.each([
    ['BU', 66, 'bu', 752 / 653],
    ['4c', 4, '4c', 1],
    ['bm', 67, 'bm', 1040 / 736],
    ['B', 68, 'b', 1],
    ['qr', 68, 'qr', 1],
  ])('density %s is configured as mode %i and stored', async (mode, number, storedMode, ratio) => {
    const codec = fakeCodec();
    await readyWith(codec);
    const ratios = [];
    window.addEventListener(engine.ASPECT_RATIO_EVENT, (e) => ratios.push(e.detail.ratio), { once: true });
    engine.configureDensityMode(mode);
    expect(codec.module._cimbare_configure).toHaveBeenLastCalledWith(number, -1);
    expect(localStorage.getItem('cimbar_densityMode')).toBe(storedMode);
    expect(ratios).toEqual([ratio]);
  });
});
