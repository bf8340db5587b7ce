// The WebAssembly codec under Node: the page's encoder call order, the real WebGL blit
// into a recording stub, and the worker's per-frame script decoding the frames.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');

const wasmDir = process.env.KORVANE_WASM_DIR;
const frameScript = process.env.KORVANE_FRAME_SCRIPT;

// A WebGL stub: constants are numbers, calls are no-ops, texImage2D keeps its pixels.
function fakeCanvas() {
  const uploads = [];
  const calls = {
    isContextLost: () => false,
    getAttribLocation: () => 0,
    texImage2D: (target, level, internal, w, h, border, format, type, pixels) => {
      uploads.push({ w, h, pixels: Uint8Array.from(pixels) });
    },
  };
  let next = 1;
  const gl = new Proxy({}, {
    get(target, name) {
      if (typeof name !== 'string') return undefined;
      if (/^[A-Z0-9_]+$/.test(name)) return 0x1000 + name.length;
      if (calls[name]) return calls[name];
      return () => ({ handle: next++ });
    },
  });
  return {
    width: 488,
    height: 488,
    uploads,
    getContext: (kind) => (kind === 'webgl' || kind === 'webgl2' ? gl : null),
  };
}

// Runs the non-modular glue with our Module in scope, as a page's classic script would.
function loadModule(extra) {
  const src = fs.readFileSync(path.join(wasmDir, 'cimbar.js'), 'utf8');
  return new Promise((resolve) => {
    const Module = Object.assign({
      wasmBinary: fs.readFileSync(path.join(wasmDir, 'cimbar.wasm')),
      onRuntimeInitialized: () => resolve(Module),
    }, extra);
    new Function('Module', 'require', '__dirname', 'process', src)(Module, require, wasmDir, process);
  });
}

function loadFrameScript() {
  const api = {};
  const src = fs.readFileSync(frameScript, 'utf8');
  new Function('self', 'module', src)(api, undefined);
  return api.KorvaneCimbarFrame;
}

function copyIn(Module, bytes) {
  const ptr = Module._malloc(Math.max(1, bytes.length));
  Module.HEAPU8.set(bytes, ptr);
  return ptr;
}

// The page's order: init with the name, every slice of encode_bufsize, then length 0.
function encodeFile(Module, name, data) {
  const nameBytes = new TextEncoder().encode(name);
  const namePtr = copyIn(Module, nameBytes);
  assert.strictEqual(Module._cimbare_init_encode(namePtr, nameBytes.length, -1), 0);
  Module._free(namePtr);
  const chunk = Module._cimbare_encode_bufsize();
  const buf = Module._malloc(chunk);
  let last = 0;
  for (let at = 0; at < data.length; at += chunk) {
    const slice = data.subarray(at, at + chunk);
    Module.HEAPU8.set(slice, buf);
    last = Module._cimbare_encode(buf, slice.length);
    if (last < 0) break;
  }
  const frames = last < 0 ? last : Module._cimbare_encode(buf, 0);
  Module._free(buf);
  return frames;
}

// A 1280 x 720 capture with the raster at its own size in the middle of a grey desktop, as
// the page hands a screen or camera picture to the worker at the picture's own size.
const CAPTURE_W = 1280;
const CAPTURE_H = 720;
function inCapture(src, w, h) {
  const out = new Uint8Array(CAPTURE_W * CAPTURE_H * 4).fill(128);
  const ox = (CAPTURE_W - w) >> 1, oy = (CAPTURE_H - h) >> 1;
  for (let y = 0; y < h; y++) out.set(src.subarray(y * w * 4, (y + 1) * w * 4), ((oy + y) * CAPTURE_W + ox) * 4);
  return out;
}

function framesOf(Module, canvas, count) {
  const frames = [];
  for (let i = 0; i < count; i++) {
    assert.strictEqual(Module._cimbare_render(), 0);
    const up = canvas.uploads[canvas.uploads.length - 1];
    assert.strictEqual(canvas.width, up.w);
    assert.strictEqual(canvas.height, up.h);
    frames.push(inCapture(up.pixels, up.w, up.h));
    Module._cimbare_next_frame();
  }
  return frames;
}

test('encoder draws each mode at its raster size and refuses an oversized file', async () => {
  const canvas = fakeCanvas();
  const enc = await loadModule({ canvas });
  assert.strictEqual(enc._cimbare_render(), 1, 'blank before any file');
  assert.ok(encodeFile(enc, 'a.txt', new Uint8Array(100)) >= 1);
  const sizes = [[68, 600, 600], [67, 580, 410], [66, 636, 552], [4, 616, 616], [999, 600, 600]];
  for (const [mode, w, h] of sizes) {
    assert.strictEqual(enc._cimbare_configure(mode, -1), 0);
    assert.strictEqual(enc._cimbare_render(), 0);
    assert.deepStrictEqual([canvas.width, canvas.height], [w, h], `mode ${mode}`);
  }
  const first = canvas.uploads[canvas.uploads.length - 1].pixels;
  assert.strictEqual(enc._cimbare_render(), 0);
  assert.deepStrictEqual(canvas.uploads[canvas.uploads.length - 1].pixels, first, 'same frame, same image');

  assert.strictEqual(encodeFile(enc, 'big.bin', new Uint8Array(524288 + 1)), -1);
  assert.strictEqual(enc._cimbare_render(), 0, 'the shown file stays');

  const noCanvas = await loadModule({});
  assert.ok(encodeFile(noCanvas, 'a', new Uint8Array(5)) >= 1);
  assert.strictEqual(noCanvas._cimbare_render(), -1);
});

test('decoder entry points refuse bad arguments without trapping', async () => {
  const dec = await loadModule({});
  const out = dec._malloc(dec._cimbard_get_bufsize());
  const img = dec._malloc(64 * 64 * 4);
  const past = dec.HEAPU8.length;
  assert.strictEqual(dec._cimbard_get_bufsize(), 2384);
  assert.strictEqual(dec._cimbard_get_decompress_bufsize(), 65536);
  assert.strictEqual(dec._cimbard_scan_extract_decode(img, 64, 64, 3, out, 2384), -1);
  assert.strictEqual(dec._cimbard_scan_extract_decode(img, 15, 64, 4, out, 2384), -1);
  assert.strictEqual(dec._cimbard_scan_extract_decode(img, 64, 64, 4, out, 2383), -1);
  assert.strictEqual(dec._cimbard_scan_extract_decode(past - 100, 64, 64, 4, out, 2384), -1);
  assert.strictEqual(dec._cimbard_scan_extract_decode(img, 64, 64, 4, past - 10, 2384), -1);
  assert.strictEqual(dec._cimbard_scan_extract_decode(img, 64, 64, 4, out, 2384), 0);
  assert.strictEqual(dec._cimbard_fountain_decode(out, 100), -1);
  assert.strictEqual(dec._cimbard_fountain_decode(out, 149), -1, 'zero bytes are no packet');
  assert.strictEqual(dec._cimbard_fountain_decode(-1, 149), -1);
  assert.strictEqual(dec._cimbard_get_filesize(5), -1);
  assert.strictEqual(dec._cimbard_get_filename(5, out, 1024), -1);
  assert.strictEqual(dec._cimbard_decompress_read(5, out, 0), -1);
  const len = dec._cimbard_get_report(out, 1024);
  assert.strictEqual(Buffer.from(dec.HEAPU8.slice(out, out + len)).toString(), '[]');
  assert.strictEqual(dec._cimbard_get_report(out, 1), 0);
});

test('frames rendered by the encoder decode through the worker frame script', async () => {
  const canvas = fakeCanvas();
  const enc = await loadModule({ canvas });
  const data = new Uint8Array(70000);
  for (let i = 0; i < data.length; i++) data[i] = (i * 2654435761 >>> 13) & 0xFF;
  const name = 'vault-1700000000000.korvane';
  enc._cimbare_configure(68, -1);
  const pass = encodeFile(enc, name, data);
  assert.strictEqual(pass, Math.ceil(Math.ceil((14 + name.length + data.length) / 128) / 16));
  const frames = framesOf(enc, canvas, pass);

  const frameApi = loadFrameScript();
  // A second decoder reads the file back in 7-byte chunks.
  for (const readCap of [null, 7]) {
    const dec = await loadModule({});
    if (readCap) dec._cimbard_get_decompress_bufsize = () => readCap;
    const ids = [];
    // The glue swaps in the raw export on the first call; wrap that one.
    assert.strictEqual(dec._cimbard_fountain_decode(0, 0), -1);
    const fountain = dec._cimbard_fountain_decode;
    dec._cimbard_fountain_decode = (p, n) => {
      const r = fountain(p, n);
      ids.push(r);
      return r;
    };
    const decoder = frameApi.createFrameDecoder(dec);
    // The worker's warm-up before "ready" reads made-up pictures: nothing reaches the
    // reassembly, and the frames after it decode as without it.
    // Its own barcode, drawn through a stand-in context, reads whole; the module is left
    // without that canvas.
    assert.strictEqual(decoder.warmUp(CAPTURE_W, CAPTURE_H, 2), 16 * 149);
    assert.strictEqual(dec.canvas, undefined);
    assert.deepStrictEqual(ids, []);
    const rep0 = dec._malloc(1024);
    assert.strictEqual(Buffer.from(dec.HEAPU8.slice(rep0, rep0 + dec._cimbard_get_report(rep0, 1024))).toString(), '[]');
    dec._free(rep0);
    let complete = null;
    let lastProgress = -1;
    const times = [];
    for (let i = 0; i < frames.length && !complete; i++) {
      const pixels = frames[i].slice().buffer;
      const started = process.hrtime.bigint();
      const { message, transfer } = decoder.decodeFrame({
        type: 'decode_frame', id: i + 1,
        payload: { pixels, width: CAPTURE_W, height: CAPTURE_H, mode: 0, frameCount: i + 1 },
      });
      times.push(Number(process.hrtime.bigint() - started) / 1e6);
      assert.strictEqual(message.id, i + 1);
      if (message.type === 'file_complete') {
        complete = message;
        assert.deepStrictEqual(transfer, [message.data]);
        break;
      }
      assert.strictEqual(message.type, 'frame_result');
      assert.ok(typeof message.progress === 'number' && message.progress >= lastProgress && message.progress <= 99);
      lastProgress = message.progress;
      const rep = dec._malloc(1024);
      const len = dec._cimbard_get_report(rep, 1024);
      const list = JSON.parse(Buffer.from(dec.HEAPU8.slice(rep, rep + len)).toString());
      dec._free(rep);
      assert.ok(Array.isArray(list) && list.length <= 1);
    }
    const mean = times.reduce((a, b) => a + b, 0) / times.length;
    console.log(`decode ms per 1280x720 frame (WebAssembly): mean ${mean.toFixed(2)}, worst ${Math.max(...times).toFixed(2)}`);
    assert.ok(complete, 'file completed within one systematic pass');
    assert.strictEqual(complete.filename, name);
    assert.deepStrictEqual(new Uint8Array(complete.data), data);
    const done = ids.filter((r) => (r >>> 0) > 0 && (r >>> 0) < 0xFFFFFFFF);
    assert.strictEqual(done.length, 1);
    assert.ok((done[0] >>> 0) >= 1 && (done[0] >>> 0) <= 0x7FFFFFFE);
    assert.ok(ids.every((r) => r === 0 || r === done[0]));
  }
});

test('progress text of the report', () => {
  const { parseProgress } = loadFrameScript();
  const cases = [['[0.4375]', 44], ['[0.999]', 99], ['[]', null], ['nonsense', null], ['{"a":1}', null], ['[0.2,0.6]', 60]];
  for (const [text, expected] of cases) assert.strictEqual(parseProgress(text), expected, text);
});
