import { describe, expect, test } from 'vitest';
import { decodeIndices, gifPlayer, parseGif } from '../../ui/src/lib/gifFrames.js';

// A small GIF writer for the fixtures: LZW with the code size growing to 12 bits and a clear
// code whenever the table is full, as encoders write it.
function lzw(indices, minCodeSize) {
  const clear = 1 << minCodeSize;
  const out = [];
  let bits = 0;
  let held = 0;
  let size = minCodeSize + 1;
  const emit = (code) => {
    bits |= code << held;
    held += size;
    while (held >= 8) {
      out.push(bits & 0xff);
      bits >>>= 8;
      held -= 8;
    }
  };
  let table;
  let next;
  const reset = () => {
    table = new Map();
    next = clear + 2;
    size = minCodeSize + 1;
  };
  reset();
  emit(clear);
  let w = null; // the current string: a root index or a table code
  for (const k of indices) {
    if (w === null) {
      w = k;
      continue;
    }
    const key = w * 256 + k;
    if (table.has(key)) {
      w = table.get(key);
      continue;
    }
    emit(w);
    if (next < 4096) {
      table.set(key, next);
      if (next === 1 << size && size < 12) size += 1;
      next += 1;
    } else {
      emit(clear);
      reset();
    }
    w = k;
  }
  if (w !== null) emit(w);
  emit(clear + 1);
  if (held > 0) out.push(bits & 0xff);
  return out;
}

const word = (v) => [v & 0xff, v >> 8];

function subBlocks(data) {
  const out = [];
  for (let i = 0; i < data.length; i += 255) {
    const part = data.slice(i, i + 255);
    out.push(part.length, ...part);
  }
  return [...out, 0];
}

// `frames`: { left, top, width, height, indices, disposal, transparent, interlaced }; the
// palette is global, 2^bits colours.
function gif({ width, height, palette, bits, frames }) {
  const bytes = [...'GIF89a'].map((c) => c.charCodeAt(0));
  bytes.push(...word(width), ...word(height), 0x80 | (bits - 1), 0, 0, ...palette);
  bytes.push(0x21, 0xff, 11, ...[...'NETSCAPE2.0'].map((c) => c.charCodeAt(0)), 3, 1, 0, 0, 0);
  for (const f of frames) {
    const transparent = f.transparent ?? -1;
    bytes.push(0x21, 0xf9, 4, ((f.disposal ?? 0) << 2) | (transparent >= 0 ? 1 : 0), ...word(8), Math.max(0, transparent), 0);
    bytes.push(0x2c, ...word(f.left ?? 0), ...word(f.top ?? 0), ...word(f.width), ...word(f.height), f.interlaced ? 0x40 : 0);
    const minCodeSize = Math.max(2, bits);
    bytes.push(minCodeSize, ...subBlocks(lzw(f.indices, minCodeSize)));
  }
  bytes.push(0x3b);
  return new Uint8Array(bytes);
}

// Four colours: red, green, blue, white.
const PALETTE4 = [255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255];
const RED = [255, 0, 0, 255];
const GREEN = [0, 255, 0, 255];
const BLUE = [0, 0, 255, 255];
const NONE = [0, 0, 0, 0];
const pixel = (frame, x, y) => [...frame.data.subarray((y * frame.width + x) * 4, (y * frame.width + x) * 4 + 4)];
const filled = (n, index) => new Array(n).fill(index);

// A deterministic noisy picture: long enough for the table to fill and start over.
function noise(count, colours, seed = 7) {
  const out = [];
  let s = seed;
  for (let i = 0; i < count; i++) {
    s = (s * 1103515245 + 12345) & 0x7fffffff;
    out.push((s >> 16) % colours);
  }
  return out;
}

describe('the packed pixels of one frame', () => {
  test.each([
    ['one colour (long runs, few codes)', 2, filled(64 * 64, 3), 64],
    ['noise in 4 colours', 2, noise(120 * 100, 4), 120],
    ['noise in 256 colours: the code size reaches 12 bits and the table starts over', 8, noise(200 * 150, 256), 200],
  ])('%s come back exactly', (_name, bits, indices, width) => {
    const height = indices.length / width;
    const palette = new Array(3 << bits).fill(0);
    const file = parseGif(gif({ width, height, palette, bits, frames: [{ width, height, indices }] }));
    expect([...decodeIndices(file.frames[0])]).toEqual(indices);
  });
});

test('frames come in order, each drawn over the last as its disposal says, and start over', () => {
  const w = 4;
  const h = 4;
  const player = gifPlayer(
    gif({
      width: w,
      height: h,
      palette: PALETTE4,
      bits: 2,
      frames: [
        { width: w, height: h, indices: filled(16, 0) }, // all red, kept
        { left: 1, top: 1, width: 2, height: 2, indices: filled(4, 1), disposal: 2 }, // green square, then cleared
        { left: 0, top: 0, width: 2, height: 1, indices: [2, 3], transparent: 3 }, // blue, then a see-through pixel
        { left: 2, top: 2, width: 2, height: 2, indices: filled(4, 2), disposal: 3 }, // blue square, then undone
        { left: 3, top: 3, width: 1, height: 1, indices: [1] },
      ],
    }),
  );
  expect(player.frameCount).toBe(5);
  const first = player.next();
  expect([first.width, first.height]).toEqual([4, 4]);
  expect(pixel(first, 1, 1)).toEqual(RED);
  const second = player.next();
  expect([pixel(second, 1, 1), pixel(second, 2, 2), pixel(second, 0, 0)]).toEqual([GREEN, GREEN, RED]);
  // The square's area went back to nothing before the third frame.
  const third = player.next();
  expect([pixel(third, 0, 0), pixel(third, 1, 0), pixel(third, 1, 1), pixel(third, 3, 3)]).toEqual([BLUE, RED, NONE, RED]);
  const fourth = player.next();
  expect(pixel(fourth, 2, 2)).toEqual(BLUE);
  // Restored to the picture before the blue square.
  const fifth = player.next();
  expect([pixel(fifth, 2, 2), pixel(fifth, 3, 2), pixel(fifth, 3, 3)]).toEqual([NONE, RED, GREEN]);
  // After the last frame the first one again, on an empty picture.
  const again = player.next();
  expect([pixel(again, 1, 1), pixel(again, 3, 3)]).toEqual([RED, RED]);
});

test('an interlaced frame puts its rows back in place', () => {
  const width = 2;
  const height = 9;
  // Rows in file order: 0 and 8 (every 8th), 4, 2 and 6, then 1, 3, 5 and 7.
  const fileRows = [0, 8, 4, 2, 6, 1, 3, 5, 7];
  const colourOfRow = (y) => y % 3;
  const indices = fileRows.flatMap((y) => [colourOfRow(y), colourOfRow(y)]);
  const frame = gifPlayer(gif({ width, height, palette: PALETTE4, bits: 2, frames: [{ width, height, indices, interlaced: true }] })).next();
  const colours = [RED, GREEN, BLUE];
  for (let y = 0; y < height; y++) expect(pixel(frame, 1, y)).toEqual(colours[colourOfRow(y)]);
});

test.each([
  ['a PNG signature', new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0, 0])],
  ['a GIF cut off in its first frame', gif({ width: 4, height: 4, palette: PALETTE4, bits: 2, frames: [{ width: 4, height: 4, indices: noise(16, 4) }] }).subarray(0, 60)],
  ['a GIF without a frame', new Uint8Array([...[...'GIF89a'].map((c) => c.charCodeAt(0)), 4, 0, 4, 0, 0x81, 0, 0, ...PALETTE4, 0x3b])],
])('%s is refused', (_name, bytes) => {
  expect(() => gifPlayer(bytes)).toThrow();
});
