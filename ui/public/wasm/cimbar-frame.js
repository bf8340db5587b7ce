// Per-frame work of the barcode decoder worker, kept apart from the worker's message
// plumbing so that Node can load and test it against the same WebAssembly module.
// A plain script: it defines self.KorvaneCimbarFrame (or module.exports under Node).
(function (root) {
  'use strict';

  var FALLBACK_NAME = 'vault.korvane';
  var TEXT_CAP = 1024;
  var DEFAULT_READ_CAP = 65536;

  function parseProgress(text) {
    var list;
    try {
      list = JSON.parse(text);
    } catch (e) {
      return null;
    }
    if (!Array.isArray(list) || list.length === 0) return null;
    var best = -Infinity;
    for (var i = 0; i < list.length; i++) {
      if (typeof list[i] === 'number' && list[i] > best) best = list[i];
    }
    if (!isFinite(best)) return null;
    return Math.min(99, Math.round(best * 100));
  }

  // Buffers live in module memory for the worker's whole life and only grow.
  function createFrameDecoder(Module) {
    var buffers = {};

    function buffer(name, size) {
      var b = buffers[name];
      if (b && b.size >= size) return b.ptr;
      if (b) Module._free(b.ptr);
      var ptr = Module._malloc(size);
      if (!ptr) {
        delete buffers[name];
        throw new Error('out of memory');
      }
      buffers[name] = { ptr: ptr, size: size };
      return ptr;
    }

    function frameResult(id, progress) {
      return { message: { type: 'frame_result', id: id, progress: progress }, transfer: [] };
    }

    function readName(fileId) {
      var ptr = buffer('text', TEXT_CAP);
      var n = Module._cimbard_get_filename(fileId, ptr, TEXT_CAP);
      if (n <= 0) return FALLBACK_NAME;
      // Memory may have grown since the last call: read HEAPU8 afresh.
      return new TextDecoder('utf-8').decode(Module.HEAPU8.slice(ptr, ptr + n));
    }

    function readFile(fileId, size) {
      var cap = typeof Module._cimbard_get_decompress_bufsize === 'function'
        ? Module._cimbard_get_decompress_bufsize() : DEFAULT_READ_CAP;
      if (!(cap > 0)) cap = DEFAULT_READ_CAP;
      var ptr = buffer('read', cap);
      var out = new Uint8Array(size);
      var at = 0;
      for (;;) {
        var n = Module._cimbard_decompress_read(fileId, ptr, cap);
        if (n <= 0) break;
        // Never join more than the stated size.
        var take = Math.min(n, size - at);
        if (take > 0) out.set(Module.HEAPU8.subarray(ptr, ptr + take), at);
        at += take;
      }
      return at === size ? out : out.slice(0, at);
    }

    function decodeFrame(msg) {
      var id = msg.id;
      var p = msg.payload || {};
      var pixels = p.pixels instanceof ArrayBuffer ? new Uint8Array(p.pixels) : new Uint8Array(p.pixels || 0);
      var width = p.width | 0;
      var height = p.height | 0;
      if (width <= 0 || height <= 0 || pixels.length < width * height * 4) return frameResult(id, null);

      var img = buffer('image', pixels.length);
      Module.HEAPU8.set(pixels, img);
      Module._cimbard_configure_decode(p.mode | 0);

      var cap = Module._cimbard_get_bufsize();
      var fountain = buffer('fountain', cap);
      var got = Module._cimbard_scan_extract_decode(img, width, height, 4, fountain, cap);
      if (got <= 0) return frameResult(id, null);

      var fileId = Module._cimbard_fountain_decode(fountain, got) >>> 0;
      if (fileId > 0 && fileId < 0xFFFFFFFF) {
        var size = Module._cimbard_get_filesize(fileId);
        if (size <= 0) return frameResult(id, null);
        var filename = readName(fileId);
        var data = readFile(fileId, size);
        if (data.length === 0) return frameResult(id, null);
        return {
          message: { type: 'file_complete', id: id, filename: filename, data: data.buffer },
          transfer: [data.buffer],
        };
      }

      var report = buffer('text', TEXT_CAP);
      var len = Module._cimbard_get_report(report, TEXT_CAP);
      if (len <= 0) return frameResult(id, null);
      var text = new TextDecoder('utf-8').decode(Module.HEAPU8.slice(report, report + len));
      return frameResult(id, parseProgress(text));
    }

    // One frame of a barcode drawn by this module's own encoder, caught where it is uploaded:
    // the encoder draws through WebGL, which a worker need not have, so a stand-in context
    // keeps the pixels it is handed. Null when the module cannot draw it.
    function drawnSymbol() {
      if (typeof Module._cimbare_render !== 'function' || typeof Proxy !== 'function') return null;
      var caught = null;
      var gl = new Proxy({}, {
        get: function (target, name) {
          if (typeof name !== 'string') return undefined;
          if (/^[A-Z0-9_]+$/.test(name)) return 0;
          if (name === 'isContextLost') return function () { return false; };
          if (name === 'getAttribLocation') return function () { return 0; };
          if (name === 'texImage2D') {
            return function (target2, level, internal, w, h, border, format, type, pixels) {
              caught = { width: w, height: h, pixels: pixels.slice() };
            };
          }
          return function () { return {}; };
        },
      });
      var before = Module.canvas;
      Module.canvas = { width: 0, height: 0, getContext: function () { return gl; } };
      try {
        var name = buffer('text', TEXT_CAP);
        var body = buffer('warm', 4096);
        var heap = Module.HEAPU8;
        heap[name] = 0x77;
        for (var i = 0; i < 4096; i++) heap[body + i] = (Math.imul(i, 2654435761) >>> 13) & 0xFF;
        Module._cimbare_configure(66, 0);
        if (Module._cimbare_init_encode(name, 1, -1) !== 0) return null;
        if (Module._cimbare_encode(body, 4096) !== 0 || Module._cimbare_encode(body, 0) < 1) return null;
        if (Module._cimbare_render() !== 0) return null;
        return caught;
      } finally {
        Module.canvas = before;
        if (before === undefined) delete Module.canvas;
      }
    }

    // Reads made-up pictures of the capture's size before the first real frame, so that the
    // first frames of a new worker are not its slowest: the module's memory grows to hold the
    // picture now, and the engine compiles the decoder's code to optimised code (a fresh
    // worker's first frame ran two to five times as long as the next ones in JavaScriptCore).
    // First a barcode of the module's own drawing on black, read whole (locating, sampling,
    // Reed-Solomon); then blocks of black and white, which hold runs of every length for the
    // mark search and leave the decoder with no symbol's place to look at first. The packets
    // read never reach the reassembly. Returns the bytes of packets the drawn barcode gave
    // (0 when it could not be drawn or read: only speed is lost).
    function warmUp(width, height, rounds) {
      var size = width * height * 4;
      var img = buffer('image', size);
      var cap = Module._cimbard_get_bufsize();
      var out = buffer('fountain', cap);
      var symbol = drawnSymbol();
      var heap = Module.HEAPU8;
      var i;
      var read = 0;
      Module._cimbard_configure_decode(0);
      if (symbol && symbol.width <= width && symbol.height <= height) {
        heap.fill(0, img, img + size);
        var x0 = (width - symbol.width) >> 1;
        var y0 = (height - symbol.height) >> 1;
        var line = symbol.width * 4;
        for (var r = 0; r < symbol.height; r++) {
          heap.set(symbol.pixels.subarray(r * line, (r + 1) * line), img + ((y0 + r) * width + x0) * 4);
        }
        for (i = 0; i < rounds; i++) read = Module._cimbard_scan_extract_decode(img, width, height, 4, out, cap);
      }
      var seed = 12345;
      var row = new Uint8Array(width * 4);
      for (var y = 0; y < height; y++) {
        if (y % 4 === 0) {
          for (var x = 0; x < width; x += 4) {
            seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
            var v = seed & 0x10000 ? 255 : 0;
            for (var k = x * 4; k < Math.min(width, x + 4) * 4; k++) row[k] = (k & 3) === 3 ? 255 : v;
          }
        }
        heap.set(row, img + y * width * 4);
      }
      for (i = 0; i < rounds; i++) Module._cimbard_scan_extract_decode(img, width, height, 4, out, cap);
      return read > 0 ? read : 0;
    }

    return { decodeFrame: decodeFrame, warmUp: warmUp };
  }

  var api = { createFrameDecoder: createFrameDecoder, parseProgress: parseProgress };
  root.KorvaneCimbarFrame = api;
  if (typeof module === 'object' && module && module.exports) module.exports = api;
})(typeof self !== 'undefined' ? self : globalThis);
