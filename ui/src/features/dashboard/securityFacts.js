// What the security window states about the vault's protection. The numbers are those of
// the vault cipher and of the master-password hash; formulas, algorithm names and file
// names read the same in every language.

export const ENCRYPTION_STEPS = [
  { step: 'step1', tone: 'blue', icon: 'System/login-box-fill', formula: 'masterPassword' },
  { step: 'step2', tone: 'green', icon: 'System/shield-keyhole-fill', formula: 'Argon2id(masterPassword, salt[16 B]) → key[32 B]' },
  { step: 'step3', tone: 'purple', icon: 'System/lock-fill', formula: 'AES-256-GCM(key, nonce, plaintext) → ciphertext + tag' },
  { step: 'step4', tone: 'orange', icon: 'Document/file-shield-2-fill', formula: 'Base64(salt[16 B] ‖ nonce[12 B] ‖ ciphertext ‖ tag[16 B]) → passwords.enc' },
];

// Rows of the two algorithm cards: a catalogue key or a fixed label, and the value (again a
// catalogue key when `valueKey` is set, filled from `values`).
export const CIPHER_SPECS = {
  title: 'AES-256-GCM',
  rows: [
    { labelKey: 'keyLength', value: '256 bit' },
    { label: 'Nonce', valueKey: 'randomBits', values: { bits: 96 } },
    { labelKey: 'tagLength', value: '128 bit' },
    { labelKey: 'securityProps', valueKey: 'aead', highlight: true },
  ],
};

export const KDF_SPECS = {
  title: 'Argon2id',
  rows: [
    { labelKey: 'memoryUsage', value: '19456 KiB (19 MiB)' },
    { labelKey: 'iterations', value: '2' },
    { labelKey: 'salt', valueKey: 'randomBits', values: { bits: 128 } },
    { labelKey: 'output', valueKey: 'keyOutput' },
  ],
};

export const ATTACKS = [
  { attack: 'bruteforce', icon: 'System/shield-flash-fill' },
  { attack: 'dictionary', icon: 'System/shield-keyhole-fill' },
  { attack: 'tamper', icon: 'System/shield-check-fill' },
  { attack: 'rainbow', icon: 'System/shield-star-fill' },
];

export const COMMITMENTS = [
  { item: 'item1', icon: 'System/lock-password-fill' },
  { item: 'item2', icon: 'Device/wifi-off-fill' },
  { item: 'item3', icon: 'System/shield-keyhole-fill' },
  { item: 'item4', icon: 'Development/code-box-fill' },
];

export const PAGE_LAYER = {
  modules: ['auth', 'pwdMgr', 'mfa', 'importExport'],
  chips: ['Tailwind CSS', 'Hero Icons', 'XLSX Parser'],
};

export const HOST_LAYER = {
  modules: ['authService', 'cryptoEngine', 'pwdStorage', 'mfaService', 'groupMgr', 'backupRestore'],
  chips: ['AES-GCM', 'Argon2', 'TOTP'],
};

export const STORED_FILES = [
  { file: 'passwords.enc', key: 'vaultFile' },
  { file: 'settings.json', key: 'settingsFile' },
  { file: 'groups.json', key: 'groupsFile' },
];

export const PRINCIPLES = [
  { principle: 'local', tone: 'blue', icon: 'Buildings/home-wifi-fill' },
  { principle: 'defense', tone: 'green', icon: 'System/shield-flash-fill' },
];

// Tailwind needs whole class names in the source.
export const TONES = {
  blue: { tile: 'bg-blue-100', text: 'text-blue-600', border: 'border-blue-200', soft: 'bg-blue-50' },
  green: { tile: 'bg-green-100', text: 'text-green-600', border: 'border-green-200', soft: 'bg-green-50' },
  purple: { tile: 'bg-purple-100', text: 'text-purple-600', border: 'border-purple-200', soft: 'bg-purple-50' },
  orange: { tile: 'bg-orange-100', text: 'text-orange-600', border: 'border-orange-200', soft: 'bg-orange-50' },
};
