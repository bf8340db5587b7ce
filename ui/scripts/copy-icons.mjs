// Copies the Remix Icon set from node_modules into public/icons/, one folder per category,
// so the page build ships it and the asset table serves it under /icons/<category>/<name>.svg.
// Files already identical are left alone (their times too, so a CMake page build that
// watches public/ is not made out of date by every run); files no longer in the set go.
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const EXPECTED_VERSION = '4.9.1';

const pageDir = join(dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(join(pageDir, 'package.json'));
const packageDir = dirname(require.resolve('remixicon/package.json'));
const { version } = JSON.parse(readFileSync(join(packageDir, 'package.json'), 'utf8'));
if (version !== EXPECTED_VERSION) {
  console.error(`copy-icons: remixicon ${version} found, ${EXPECTED_VERSION} needed (run npm ci)`);
  process.exit(1);
}

const source = join(packageDir, 'icons');
const target = join(pageDir, 'public', 'icons');

function sameFile(a, b) {
  if (!existsSync(b) || statSync(a).size !== statSync(b).size) return false;
  return readFileSync(a).equals(readFileSync(b));
}

let copied = 0;
let total = 0;
const wanted = new Set();
for (const category of readdirSync(source, { withFileTypes: true })) {
  if (!category.isDirectory()) continue;
  const from = join(source, category.name);
  const to = join(target, category.name);
  mkdirSync(to, { recursive: true });
  wanted.add(category.name);
  const names = new Set();
  for (const file of readdirSync(from)) {
    if (!file.endsWith('.svg')) continue;
    names.add(file);
    total += 1;
    if (!sameFile(join(from, file), join(to, file))) {
      copyFileSync(join(from, file), join(to, file));
      copied += 1;
    }
  }
  for (const file of readdirSync(to)) {
    if (!names.has(file)) rmSync(join(to, file), { recursive: true, force: true });
  }
}
for (const entry of readdirSync(target)) {
  if (!wanted.has(entry)) rmSync(join(target, entry), { recursive: true, force: true });
}
console.log(`copy-icons: ${total} icons in ${wanted.size} folders (${copied} copied)`);
