import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { cleanup, renderHook, waitFor } from '@testing-library/react';
import { useBarcodeDecoder } from '../../ui/src/features/transfer/decode/useBarcodeDecoder.js';
import {
  frameMode,
  frameSize,
  isStuck,
  previewOfAnalysis,
  raisedProgress,
  safeBaseName,
  sharePayloadOf,
  unpackArgs,
} from '../../ui/src/features/transfer/decode/decoderRules.js';
import { WORKER_INIT_TIMEOUT, WORKER_NO_ANSWER, startDecoderWorker } from '../../ui/src/features/transfer/decode/decoderWorker.js';

const utf8 = (text) => new TextEncoder().encode(text);

describe('decoder mode per frame', () => {
  // Frame numbers count from 1; the rule reads the number of frames sent before.
  test.each([
    [1, 66], [3, 66], [4, 68], [6, 68], [7, 67], [9, 67], [10, 4], [12, 4], [13, 66], [25, 66],
  ])('auto: frame %i uses mode %i', (frame, mode) => {
    expect(frameMode('auto', frame - 1)).toBe(mode);
  });

  test.each([['b', 68], ['bm', 67], ['bu', 66], ['4c', 4]])('a chosen mode %s stays %i on every frame', (choice, mode) => {
    expect([0, 1, 5, 11, 12].map((n) => frameMode(choice, n))).toEqual([mode, mode, mode, mode, mode]);
  });
});

describe('size a captured picture is decoded at', () => {
  test.each([
    ['a 1280 x 720 camera at its own size', 1280, 720, { width: 1280, height: 720 }],
    ['a 2560 x 1440 desktop at its own size', 2560, 1440, { width: 2560, height: 1440 }],
    ['a 3840 x 2160 desktop scaled to 2560 wide', 3840, 2160, { width: 2560, height: 1440 }],
    ['a tall 1080 x 3000 picture scaled by its height', 1080, 3000, { width: 922, height: 2560 }],
    ['a GIF of 488 x 488', 488, 488, { width: 488, height: 488 }],
    ['a video with no size yet', 0, 0, null],
    ['a picture too thin to hold a barcode', 4000, 10, null],
    ['sizes that are not numbers', undefined, NaN, null],
  ])('%s', (_name, width, height, expected) => {
    expect(frameSize(width, height)).toEqual(expected);
  });
});

describe('progress bar', () => {
  test.each([
    ['a first report', 0, 12, 12],
    ['a higher report', 40, 41, 41],
    ['a lower report', 40, 30, null],
    ['an equal report', 40, 40, null],
    ['a report that says nothing', 40, null, null],
    ['a report of 100 before the file is complete', 40, 100, 99],
  ])('%s', (_, best, reported, expected) => {
    expect(raisedProgress(best, reported)).toBe(expected);
  });
});

describe('stuck check', () => {
  const rise = 1_000_000;
  test.each([
    ['no progress ever shown', 0, rise + 60_000, false],
    ['progress, 20 s without a rise', 40, rise + 20_000, false],
    ['progress, just over 20 s without a rise', 40, rise + 20_001, true],
    ['a complete file', 100, rise + 60_000, false],
  ])('%s', (_, best, now, stuck) => {
    expect(isStuck(best, rise, now)).toBe(stuck);
  });
});

describe('what a decoded file is', () => {
  const reply = { encrypted: 'QUJD', meta: { count: 2, sharePasswordSet: true }, success: true };

  test('a share reply becomes the pending payload', () => {
    expect(sharePayloadOf(utf8(JSON.stringify(reply)))).toEqual({ encrypted: 'QUJD', meta: reply.meta, passwords: undefined });
  });

  test('a reply without meta gets an empty one; `passwords` alone also counts', () => {
    expect(sharePayloadOf(utf8('{"passwords":[]}'))).toEqual({ encrypted: undefined, meta: {}, passwords: [] });
  });

  test.each([
    ['JSON without encrypted or passwords', utf8('{"entries":[]}')],
    ['a JSON array', utf8('[{"encrypted":"x"}]')],
    ['JSON null', utf8('null')],
    ['text that is not JSON', utf8('hello')],
    ['bytes that are not UTF-8', new Uint8Array([0x7b, 0x22, 0xff, 0xfe, 0x22, 0x7d])],
    ['no bytes', new Uint8Array(0)],
  ])('%s is a plain file', (_, bytes) => {
    expect(sharePayloadOf(bytes)).toBeNull();
  });
});

describe('safe base name of a received file', () => {
  test.each([
    ['report.pdf', 'report.pdf'],
    ['报告 2024.txt', '报告 2024.txt'],
    ['../../.evil/x.sh', 'x.sh'],
    ['/etc/passwd', 'passwd'],
    ['C:\\Users\\ann\\notes.txt', 'notes.txt'],
    ['.bashrc', 'bashrc'],
    ['..', 'vault.korvane'],
    ['folder/', 'vault.korvane'],
    ['', 'vault.korvane'],
    [undefined, 'vault.korvane'],
    ['a\u0000b\u001f\u007fc.txt', 'abc.txt'],
    ['a<b>:"c"|?*.txt', 'a_b___c____.txt'],
    ['  spaced.txt  ', 'spaced.txt'],
  ])('%j becomes %j', (name, safe) => {
    expect(safeBaseName(name)).toBe(safe);
  });
});

describe('unpack request', () => {
  const payload = (meta) => ({ encrypted: 'ZW5j', meta, passwords: undefined });

  test.each([
    ['a set password, typed with blanks, is trimmed', { sharePasswordSet: true }, '  secret  ', true, 'secret'],
    ['no password typed is sent as none', { sharePasswordSet: true }, '   ', true, null],
    ['meta without the flag means no decryption, even with a typed password', {}, 'typed', false, 'typed'],
    ['only exactly true counts as set', { sharePasswordSet: 'true' }, 'typed', false, 'typed'],
  ])('%s', (_, meta, typed, set, sent) => {
    expect(unpackArgs(payload(meta), typed, 'master')).toEqual({ data: 'ZW5j', sharePasswordSet: set, sharePassword: sent, masterPassword: 'master' });
  });

  test('no held master password is sent as empty text', () => {
    expect(unpackArgs(payload({}), '', undefined).masterPassword).toBe('');
  });
});

describe('preview of an analysis', () => {
  const received = [{ id: 'r1' }, { id: 'r2' }];

  test('incoming sides of the conflicts come first, then the new entries', () => {
    const conflicts = [{ key: 'k', imported: { id: 'c1' }, existing: { id: 'e1' } }];
    const reply = { success: true, analysis: { new: [{ id: 'n1' }], conflicts } };
    expect(previewOfAnalysis(reply, received)).toEqual({ importData: [{ id: 'c1' }, { id: 'n1' }], conflicts });
  });

  test.each([
    ['both lists empty', { analysis: { new: [], conflicts: [] } }],
    ['no analysis', { success: true }],
    ['no reply', null],
  ])('%s lists the received entries', (_, reply) => {
    expect(previewOfAnalysis(reply, received)).toEqual({ importData: received, conflicts: [] });
  });
});

// A stand-in for the worker thread: records what the page posts and lets the test answer.
function fakeWorker() {
  const w = {
    posted: [],
    terminated: false,
    postMessage(msg, transfer) {
      w.posted.push({ msg, transfer });
    },
    terminate() {
      w.terminated = true;
    },
    answer(data) {
      w.onmessage?.({ data });
    },
  };
  return w;
}

describe('decoder worker client', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  async function readyClient(options = {}) {
    const worker = fakeWorker();
    const started = startDecoderWorker({ createWorker: () => worker, ...options });
    worker.answer({ type: 'ready' });
    return { worker, client: await started };
  }

  test('a worker that never says ready is terminated after 15 s', async () => {
    const worker = fakeWorker();
    const started = startDecoderWorker({ createWorker: () => worker });
    const outcome = expect(started).rejects.toThrow(WORKER_INIT_TIMEOUT);
    await vi.advanceTimersByTimeAsync(14_999);
    expect(worker.terminated).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await outcome;
    expect(worker.terminated).toBe(true);
  });

  test('a frame goes out with its buffer transferred and resolves with the answer of its id only', async () => {
    const { worker, client } = await readyClient();
    const pixels = new ArrayBuffer(16);
    const answered = client.decode(7, { pixels, width: 2, height: 2, mode: 66, frameCount: 7 });
    expect(worker.posted).toEqual([{ msg: { type: 'decode_frame', id: 7, payload: { pixels, width: 2, height: 2, mode: 66, frameCount: 7 } }, transfer: [pixels] }]);
    let settled = false;
    answered.then(() => (settled = true));
    worker.answer({ type: 'frame_result', id: 6, progress: 10 });
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toBe(false);
    worker.answer({ type: 'frame_result', id: 7, progress: 12 });
    await expect(answered).resolves.toEqual({ type: 'frame_result', id: 7, progress: 12 });
  });

  test('a worker that never answers a frame fails it after the answer timeout', async () => {
    const { client } = await readyClient({ answerTimeoutMs: 5000 });
    const answered = client.decode(1, { pixels: new ArrayBuffer(4), width: 1, height: 1, mode: 0, frameCount: 1 });
    const outcome = expect(answered).rejects.toThrow(WORKER_NO_ANSWER);
    await vi.advanceTimersByTimeAsync(5000);
    await outcome;
  });

  test('a second frame before the first is answered is refused', async () => {
    const { worker, client } = await readyClient();
    client.decode(1, { pixels: new ArrayBuffer(4) });
    await expect(client.decode(2, { pixels: new ArrayBuffer(4) })).rejects.toThrow();
    expect(worker.posted).toHaveLength(1);
  });
});

describe('receiving view on mount', () => {
  afterEach(() => cleanup());

  test.each([
    ['loads', () => Promise.resolve({})],
    ['fails to load', () => Promise.reject(new Error('engine load timeout'))],
  ])('asks for the barcode engine once and starts its worker when the engine %s', async (_, load) => {
    const loadEngine = vi.fn(load);
    const client = { terminate: vi.fn() };
    const startWorker = vi.fn(async () => client);
    const { result, unmount } = renderHook(() => useBarcodeDecoder({ onDecoded: () => {}, startWorker, loadEngine }));
    await waitFor(() => expect(result.current.workerState).toBe('ready'));
    expect(loadEngine).toHaveBeenCalledTimes(1);
    expect(startWorker).toHaveBeenCalledTimes(1);
    unmount();
    expect(client.terminate).toHaveBeenCalled();
  });
});

describe('screen capture that does not start', () => {
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  // WebKitGTK without a desktop portal (as under Xvfb) rejects with OverconstrainedError.
  test.each([
    ['the person refuses', 'NotAllowedError', ''],
    ['the window has no screen source', 'OverconstrainedError', 'cimbar.screenUnavailable'],
    ['the window cannot capture at all', 'NotSupportedError', 'cimbar.screenUnavailable'],
  ])('%s: status %j', async (_, name, key) => {
    const getDisplayMedia = vi.fn(async () => {
      throw new DOMException('no', name);
    });
    vi.stubGlobal('navigator', { ...navigator, mediaDevices: { getDisplayMedia } });
    const startWorker = vi.fn(async () => ({ terminate: vi.fn() }));
    const { result } = renderHook(() => useBarcodeDecoder({ onDecoded: () => {}, startWorker, loadEngine: async () => ({}) }));
    await waitFor(() => expect(result.current.workerState).toBe('ready'));
    await result.current.startScreen();
    await waitFor(() => expect(getDisplayMedia).toHaveBeenCalled());
    await waitFor(() => expect(result.current.statusText.key).toBe(key));
  });
});
