// The frames of an animated GIF, one after another, as whole pictures. Web views draw only
// the frame an image element happens to show (WebKitGTK: always the first one, for an image
// that is not on screen), and WebKit has no ImageDecoder: the receiving view reads a GIF
// recording frame by frame through this instead.

const EXTENSION = 0x21;
const IMAGE = 0x2c;
const TRAILER = 0x3b;
const GRAPHIC_CONTROL = 0xf9;
const MAX_CODE_SIZE = 12;

class GifError extends Error {}

function reader(bytes) {
  let at = 0;
  const need = (n) => {
    if (at + n > bytes.length) throw new GifError('the GIF ends early');
  };
  return {
    get at() {
      return at;
    },
    byte() {
      need(1);
      return bytes[at++];
    },
    word() {
      need(2);
      const v = bytes[at] | (bytes[at + 1] << 8);
      at += 2;
      return v;
    },
    take(n) {
      need(n);
      const part = bytes.subarray(at, at + n);
      at += n;
      return part;
    },
    // The data sub-blocks that follow, as their positions (copied only when decoded).
    subBlocks() {
      const parts = [];
      for (let size = this.byte(); size !== 0; size = this.byte()) parts.push(this.take(size));
      return parts;
    },
  };
}

function colorTable(r, flags) {
  if (!(flags & 0x80)) return null;
  return r.take(3 * (1 << ((flags & 0x07) + 1)));
}

// Reads the file's structure: the picture size and each frame's place, colours and packed
// pixels. Throws on anything that is not a GIF.
export function parseGif(bytes) {
  const r = reader(bytes);
  const signature = String.fromCharCode(...r.take(6));
  if (signature !== 'GIF87a' && signature !== 'GIF89a') throw new GifError('not a GIF');
  const width = r.word();
  const height = r.word();
  const flags = r.byte();
  r.byte(); // background colour index
  r.byte(); // pixel aspect ratio
  const globalColors = colorTable(r, flags);
  const frames = [];
  let control = null;
  for (;;) {
    const block = r.byte();
    if (block === TRAILER) break;
    if (block === EXTENSION) {
      const label = r.byte();
      const data = r.subBlocks();
      if (label === GRAPHIC_CONTROL && data[0]?.length >= 4) {
        const [packed, delayLow, delayHigh, transparent] = data[0];
        control = {
          disposal: (packed >> 2) & 0x07,
          transparent: packed & 0x01 ? transparent : -1,
          delay: (delayLow | (delayHigh << 8)) * 10,
        };
      }
      continue;
    }
    if (block !== IMAGE) throw new GifError(`unknown GIF block 0x${block.toString(16)}`);
    const left = r.word();
    const top = r.word();
    const w = r.word();
    const h = r.word();
    const imageFlags = r.byte();
    const colors = colorTable(r, imageFlags) ?? globalColors;
    const minCodeSize = r.byte();
    if (minCodeSize < 1 || minCodeSize > 11) throw new GifError('a bad GIF code size');
    const data = r.subBlocks();
    if (!colors) throw new GifError('a GIF frame without colours');
    frames.push({
      left,
      top,
      width: w,
      height: h,
      interlaced: (imageFlags & 0x40) !== 0,
      colors,
      minCodeSize,
      data,
      disposal: control?.disposal ?? 0,
      transparent: control?.transparent ?? -1,
      delay: control?.delay ?? 0,
    });
    control = null;
  }
  if (width === 0 || height === 0 || frames.length === 0) throw new GifError('a GIF without pictures');
  return { width, height, frames };
}

// The colour indices of one frame (LZW, variable code size up to 12 bits). Missing pixels at
// the end of a short stream stay 0, as browsers show them.
export function decodeIndices(frame) {
  const count = frame.width * frame.height;
  const out = new Uint8Array(count);
  const clear = 1 << frame.minCodeSize;
  const end = clear + 1;
  const prefix = new Uint16Array(4096);
  const suffix = new Uint8Array(4096);
  const first = new Uint8Array(4096);
  const stack = new Uint8Array(4097);
  for (let i = 0; i < clear; i++) {
    suffix[i] = i;
    first[i] = i;
  }
  let size = frame.minCodeSize + 1;
  let next = end + 1;
  let previous = -1;
  let written = 0;
  let bits = 0;
  let held = 0;
  outer: for (const part of frame.data) {
    for (let i = 0; i < part.length; i++) {
      bits |= part[i] << held;
      held += 8;
      while (held >= size) {
        const code = bits & ((1 << size) - 1);
        bits >>>= size;
        held -= size;
        if (code === clear) {
          size = frame.minCodeSize + 1;
          next = end + 1;
          previous = -1;
          continue;
        }
        if (code === end) break outer;
        let depth = 0;
        let walk;
        if (code < next) {
          walk = code;
        } else if (code === next && previous !== -1) {
          stack[depth++] = first[previous];
          walk = previous;
        } else {
          throw new GifError('a damaged GIF picture');
        }
        while (walk >= clear) {
          stack[depth++] = suffix[walk];
          walk = prefix[walk];
        }
        stack[depth++] = walk;
        while (depth > 0 && written < count) out[written++] = stack[--depth];
        if (previous !== -1 && next < 4096) {
          prefix[next] = previous;
          suffix[next] = walk;
          first[next] = first[previous];
          next += 1;
          if (next === 1 << size && size < MAX_CODE_SIZE) size += 1;
        }
        previous = code;
        if (written >= count) break outer;
      }
    }
  }
  return out;
}

// Row order of an interlaced frame: every 8th row from 0, every 8th from 4, every 4th from 2,
// then every 2nd from 1.
function rowOrder(height, interlaced) {
  if (!interlaced) return Array.from({ length: height }, (_, i) => i);
  const rows = [];
  for (const [start, step] of [
    [0, 8],
    [4, 8],
    [2, 4],
    [1, 2],
  ]) {
    for (let y = start; y < height; y += step) rows.push(y);
  }
  return rows;
}

// Plays `bytes` (a GIF file) frame by frame: `next()` gives the next whole picture as
// { width, height, data } (RGBA), with the frames before it drawn under it as the file's
// disposal rules say, and starts over after the last frame. Only the packed frames and one
// picture are held, never every frame unpacked.
export function gifPlayer(bytes) {
  const { width, height, frames } = parseGif(bytes);
  const picture = new Uint8ClampedArray(width * height * 4);
  let index = 0;
  let undo = null; // what the previous frame's disposal restores

  const drawFrame = (frame) => {
    const indices = decodeIndices(frame);
    const rows = rowOrder(frame.height, frame.interlaced);
    const { colors, transparent } = frame;
    for (let row = 0; row < frame.height; row++) {
      const y = frame.top + rows[row];
      if (y >= height) continue;
      for (let x = 0; x < frame.width; x++) {
        const px = frame.left + x;
        if (px >= width) continue;
        const c = indices[row * frame.width + x];
        if (c === transparent) continue;
        const at = (y * width + px) * 4;
        picture[at] = colors[c * 3] ?? 0;
        picture[at + 1] = colors[c * 3 + 1] ?? 0;
        picture[at + 2] = colors[c * 3 + 2] ?? 0;
        picture[at + 3] = 255;
      }
    }
  };

  const clearRect = (frame) => {
    for (let y = frame.top; y < Math.min(height, frame.top + frame.height); y++) {
      picture.fill(0, (y * width + frame.left) * 4, (y * width + Math.min(width, frame.left + frame.width)) * 4);
    }
  };

  return {
    width,
    height,
    frameCount: frames.length,
    next() {
      if (index === 0) {
        picture.fill(0);
        undo = null;
      } else if (undo) {
        undo();
        undo = null;
      }
      const frame = frames[index];
      if (frame.disposal === 2) {
        undo = () => clearRect(frame);
      } else if (frame.disposal === 3) {
        const saved = picture.slice();
        undo = () => picture.set(saved);
      }
      drawFrame(frame);
      index = (index + 1) % frames.length;
      return { width, height, data: picture };
    },
  };
}
