#!/usr/bin/env node
// Builds the embedded asset table from a page build output folder.
//
//   node gen-assets.mjs <input folder> <output folder> [depfile]
//
// Writes <output>/assets.bin (every distinct file as one Brotli stream, quality 11, 22-bit
// window, concatenated) and <output>/assets_index.inc (one C++ initializer row per key,
// sorted by Buffer.compare, which is the unsigned byte order the lookup uses). Keys are "/"
// plus the path relative to the input folder, raw bytes, "/" separators. The optional
// depfile lists every file and folder read, so the build re-runs when any of them changes.
import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync, writeFileSync, renameSync, lstatSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';

function fail(message) {
  process.stderr.write(`gen-assets: ${message}\n`);
  process.exit(1);
}

// Walks with Buffer names so a name that is not valid UTF-8 keeps its exact bytes.
function walk(rootBuf, relParts, files, folders) {
  const dirBuf = Buffer.concat([rootBuf, ...relParts.flatMap((p) => [Buffer.from('/'), p])]);
  folders.push(dirBuf);
  const names = readdirSync(dirBuf, { encoding: 'buffer' }).sort(Buffer.compare);
  for (const name of names) {
    const full = Buffer.concat([dirBuf, Buffer.from('/'), name]);
    const st = lstatSync(full);
    if (st.isDirectory()) {
      walk(rootBuf, [...relParts, name], files, folders);
    } else if (st.isFile()) {
      const key = Buffer.concat([...relParts, name].flatMap((p) => [Buffer.from('/'), p]));
      files.push({ key, full });
    }
    // Links and special files are not part of a build output; they are skipped on purpose.
  }
}

function cString(buf) {
  // Octal escapes of fixed width cannot run into a following digit, unlike \x escapes.
  let out = '"';
  for (const b of buf) {
    if (b >= 0x20 && b < 0x7f && b !== 0x22 && b !== 0x5c && b !== 0x3f) out += String.fromCharCode(b);
    else out += '\\' + b.toString(8).padStart(3, '0');
  }
  return out + '"';
}

function depEscape(buf) {
  return buf.toString('latin1').replace(/([ #\\])/g, '\\$1').replace(/\$/g, '$$$$');
}

function writeAtomic(path, data) {
  writeFileSync(path + '.tmp', data);
  renameSync(path + '.tmp', path);
}

const [input, output, depfile] = process.argv.slice(2);
if (!input || !output) fail('usage: gen-assets.mjs <input folder> <output folder> [depfile]');
const rootBuf = Buffer.from(input.replace(/\/+$/, '') || '/');
let rootStat;
try {
  rootStat = lstatSync(rootBuf);
} catch (e) {
  fail(`cannot read ${input}: ${e.message}`);
}
if (!rootStat.isDirectory()) fail(`${input} is not a folder`);

const files = [];
const folders = [];
walk(rootBuf, [], files, folders);
files.sort((a, b) => Buffer.compare(a.key, b.key));

const streams = [];
const byDigest = new Map();
let offset = 0;
const rows = [];
for (const { key, full } of files) {
  const raw = readFileSync(full);
  if (raw.length > 0xffffffff) fail(`${full.toString()} is larger than 4 GiB`);
  const digest = createHash('sha256').update(raw).digest('hex');
  let stream = byDigest.get(digest);
  if (!stream) {
    const enc = brotliCompressSync(raw, {
      params: {
        [constants.BROTLI_PARAM_QUALITY]: 11,
        [constants.BROTLI_PARAM_LGWIN]: 22,
        [constants.BROTLI_PARAM_SIZE_HINT]: raw.length,
      },
    });
    stream = { offset, enc_len: enc.length };
    streams.push(enc);
    offset += enc.length;
    byDigest.set(digest, stream);
  }
  rows.push(`{${cString(key)}, ${key.length}, ${stream.offset}u, ${stream.enc_len}u, ${raw.length}u},`);
}

mkdirSync(output, { recursive: true });
// An empty blob still gets one byte so the embedded symbol always has storage.
writeAtomic(join(output, 'assets.bin'), streams.length ? Buffer.concat(streams) : Buffer.alloc(1));
writeAtomic(join(output, 'assets_index.inc'), rows.join('\n') + '\n');
if (depfile) {
  const target = join(output, 'assets_index.inc');
  const deps = [...folders, ...files.map((f) => f.full)].map(depEscape);
  writeAtomic(depfile, `${depEscape(Buffer.from(target))}: \\\n  ${deps.join(' \\\n  ')}\n`);
}
process.stdout.write(
  `gen-assets: ${files.length} files, ${streams.length} streams, ${offset} bytes\n`);
