// How entries become spreadsheet rows and rows become entries to import.

const TEXT_KEYS = new Set(['website', 'username', 'url', 'notes', 'description']);

// Drops empty, null and undefined cells; the descriptive columns become text, every
// other value keeps the type the file gave it.
export function cleanImportRows(rows) {
  return rows.map((row) => {
    const out = {};
    for (const [key, value] of Object.entries(row)) {
      if (value === '' || value === null || value === undefined) continue;
      out[key] = TEXT_KEYS.has(key) ? String(value) : value;
    }
    return out;
  });
}

const EXPORT_DEFAULTS = [
  ['id', ''],
  ['type', 'password'],
  ['website', ''],
  ['username', ''],
  ['password', ''],
  ['secret', ''],
  ['notes', ''],
  ['description', ''],
  ['groupId', null],
  ['createdAt', ''],
  ['updatedAt', ''],
];

// Fixed leading columns with their defaults, then the entry's own remaining keys.
export function exportRows(entries) {
  return entries.map((entry) => {
    const row = {};
    for (const [key, fallback] of EXPORT_DEFAULTS) row[key] = key in entry ? entry[key] : fallback;
    for (const [key, value] of Object.entries(entry)) if (!(key in row)) row[key] = value;
    return row;
  });
}

const LABEL_FALLBACKS = {
  notes1: 'Example Note',
  desc1: 'Example Description',
  notes2: 'GitHub Account',
  desc2: 'GitHub Account Password',
  notes3: 'MFA Code',
  desc3: 'Two-Factor Authentication',
};

// Three example rows of the import template; `now` is the ISO time of both stamps.
export function buildTemplateRows(labels = {}, now = new Date().toISOString()) {
  const label = (name) => labels[name] || LABEL_FALLBACKS[name];
  const stamps = { groupId: null, createdAt: now, updatedAt: now };
  return [
    {
      id: 'example-id-1',
      website: 'example.com',
      username: 'user@example.com',
      password: 'your_password_here',
      notes: label('notes1'),
      description: label('desc1'),
      type: 'password',
      ...stamps,
    },
    {
      id: 'example-id-2',
      website: 'github.com',
      username: 'your_username',
      password: 'your_github_password',
      notes: label('notes2'),
      description: label('desc2'),
      type: 'password',
      ...stamps,
    },
    {
      id: 'example-id-3',
      website: 'Google Authenticator',
      username: 'user@example.com',
      password: '',
      secret: 'MZXQ4TLNRV6WCK2D',
      notes: label('notes3'),
      description: label('desc3'),
      type: 'mfa',
      ...stamps,
    },
  ];
}
