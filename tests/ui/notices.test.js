import { expect, test } from 'vitest';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const root = join(__dirname, '..', '..');

test('the third-party notices carry the licence text of the installed icon set', () => {
  const notices = readFileSync(join(root, 'THIRD_PARTY_NOTICES.md'), 'utf8');
  const iconPackage = join(root, 'ui', 'node_modules', 'remixicon');
  const { version } = JSON.parse(readFileSync(join(iconPackage, 'package.json'), 'utf8'));
  expect(notices).toContain(`## Remix Icon ${version}`);
  expect(notices).toContain(readFileSync(join(iconPackage, 'License'), 'utf8'));
});
