#!/usr/bin/env node
// Makes the window icon from the page logo: a 32 x 32 RGBA image (4,096 bytes) with every
// pixel opaque, written as a C++ initializer list.
//
//   node gen-icon.mjs <logo.png> <output.inc>
//
// Reads 8-bit PNGs without interlacing (grey, grey+alpha, RGB, RGBA, palette), scales by
// averaging boxes of source pixels, and lays the result over white.
import { readFileSync, writeFileSync, renameSync } from 'node:fs';
import { inflateSync } from 'node:zlib';

const SIZE = 32;

function fail(message) {
  process.stderr.write(`gen-icon: ${message}\n`);
  process.exit(1);
}

function decodePng(buf) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (buf.length < 8 || !buf.subarray(0, 8).equals(signature)) fail('not a PNG file');
  let pos = 8;
  let header;
  let palette;
  let transparency;
  const data = [];
  while (pos + 8 <= buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('latin1', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    pos += 12 + len;
    if (type === 'IHDR') {
      header = {
        width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8],
        color: body[9], interlace: body[12],
      };
    } else if (type === 'PLTE') palette = body;
    else if (type === 'tRNS') transparency = body;
    else if (type === 'IDAT') data.push(body);
    else if (type === 'IEND') break;
  }
  if (!header) fail('no IHDR chunk');
  const { width, height, depth, color, interlace } = header;
  if (depth !== 8 || interlace !== 0) fail('only 8-bit PNGs without interlacing are read');
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[color];
  if (!channels) fail(`unknown colour type ${color}`);
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  if (raw.length < height * (stride + 1)) fail('image data is too short');
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const prev = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let p;
      switch (filter) {
        case 0: p = 0; break;
        case 1: p = a; break;
        case 2: p = b; break;
        case 3: p = (a + b) >> 1; break;
        case 4: {
          const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
          p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: fail(`unknown filter ${filter}`);
      }
      out[i] = (line[i] + p) & 0xff;
    }
  }
  const rgba = (x, y) => {
    const i = (y * width + x) * channels;
    switch (color) {
      case 0: return [pixels[i], pixels[i], pixels[i], 255];
      case 2: return [pixels[i], pixels[i + 1], pixels[i + 2], 255];
      case 3: {
        const k = pixels[i];
        if (!palette || k * 3 + 2 >= palette.length) fail('palette index out of range');
        const alpha = transparency && k < transparency.length ? transparency[k] : 255;
        return [palette[k * 3], palette[k * 3 + 1], palette[k * 3 + 2], alpha];
      }
      case 4: return [pixels[i], pixels[i], pixels[i], pixels[i + 1]];
      default: return [pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]];
    }
  };
  return { width, height, rgba };
}

const [input, output] = process.argv.slice(2);
if (!input || !output) fail('usage: gen-icon.mjs <logo.png> <output.inc>');
const image = decodePng(readFileSync(input));
const icon = [];
for (let ty = 0; ty < SIZE; ty++) {
  for (let tx = 0; tx < SIZE; tx++) {
    const x0 = Math.floor((tx * image.width) / SIZE), x1 = Math.max(x0 + 1, Math.floor(((tx + 1) * image.width) / SIZE));
    const y0 = Math.floor((ty * image.height) / SIZE), y1 = Math.max(y0 + 1, Math.floor(((ty + 1) * image.height) / SIZE));
    let r = 0, g = 0, b = 0, a = 0, n = 0;
    for (let y = y0; y < y1; y++) {
      for (let x = x0; x < x1; x++) {
        const [pr, pg, pb, pa] = image.rgba(x, y);
        // Premultiplied sums, so transparent pixels add no colour.
        r += pr * pa; g += pg * pa; b += pb * pa; a += pa; n++;
      }
    }
    const alpha = a / (255 * n);
    const over = (sum) => Math.round((a ? sum / a : 0) * alpha + 255 * (1 - alpha));
    icon.push(over(r), over(g), over(b), 255);
  }
}
const lines = [];
for (let i = 0; i < icon.length; i += 16) lines.push(icon.slice(i, i + 16).join(', ') + ',');
writeFileSync(output + '.tmp', lines.join('\n') + '\n');
renameSync(output + '.tmp', output);
