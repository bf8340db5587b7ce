import { ClockIcon, DocumentTextIcon, KeyIcon, UserIcon } from '@heroicons/react/24/outline';
import { maskIcon } from '../../../components/maskIcon.jsx';
import { LockIcon } from './LockIcon.jsx';

// What a card shows for each kind of entry: the label, the watermark colour, the icon in the
// header and the block of the kind's own data (with the field that must hold text for it).
const KINDS = {
  password: { labelKey: 'dataTypes.password', colour: 'text-blue-800', Icon: maskIcon(LockIcon), block: 'password' },
  mfa: { labelKey: 'dataTypes.mfa', colour: 'text-green-800', Icon: maskIcon(ClockIcon), block: 'mfa', field: 'secret' },
  base64: { labelKey: 'dataTypes.base64', colour: 'text-yellow-800', Icon: maskIcon(KeyIcon), block: 'base64', field: 'base64Data' },
  string: { labelKey: 'dataTypes.string', colour: 'text-red-800', Icon: maskIcon(UserIcon), block: 'string', field: 'stringData' },
  json: { labelKey: 'dataTypes.json', colour: 'text-purple-800', Icon: maskIcon(DocumentTextIcon), block: 'json', field: 'jsonData' },
};

// An unknown kind looks like a string entry but shows no data block.
const UNKNOWN = { ...KINDS.string, block: null };

export function kindOf(type) {
  return Object.hasOwn(KINDS, type) ? KINDS[type] : UNKNOWN;
}

// The kind's data block to show for `entry`, or null. Passwords always show theirs.
export function kindBlock(entry) {
  const kind = kindOf(entry.type);
  if (!kind.block) return null;
  if (kind.field && !entry[kind.field]) return null;
  return kind.block;
}

// A username is shown when its text form is not blank.
export function hasUsername(entry) {
  return entry.username !== undefined && entry.username !== null && String(entry.username).trim() !== '';
}
