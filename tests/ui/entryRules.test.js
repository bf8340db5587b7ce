import { describe, expect, test, vi } from 'vitest';
import {
  addFormRecord,
  applyMfaInfo,
  editFormRecord,
  extractMfaInfo,
  drawPassword,
  fallbackPassword,
  generatorPlan,
  initialAddState,
  initialEditState,
  splitUrlSuffix,
} from '../../ui/src/features/vault/forms/entryRules.js';

describe('splitUrlSuffix', () => {
  test.each([
    ['login suffix in any case keeps its spelling', 'https://a.example.com/User/LOGIN', 'https://a.example.com', '/User/LOGIN'],
    ['a path before the suffix stays in the base', 'https://ex.com/portal/app/login', 'https://ex.com/portal/app', '/login'],
    ['the first suffix in the list wins', 'https://ex.com/user/login', 'https://ex.com', '/user/login'],
    ['surrounding blanks go', '  https://ex.com/signin \n', 'https://ex.com', '/signin'],
    ['a suffix matches without a scheme too', 'ex.com/Auth', 'ex.com', '/Auth'],
    ['other paths split at the origin, with query and fragment', 'https://ex.com:8443/a/b?x=1#top', 'https://ex.com:8443', '/a/b?x=1#top'],
    ['no scheme and no suffix: whole and trimmed', ' ex.com/dashboard ', 'ex.com/dashboard', ''],
    ['scheme and host only', 'https://ex.com', 'https://ex.com', ''],
    ['scheme and host with a closing slash', ' https://ex.com/ ', 'https://ex.com/', ''],
    ['a root path keeps its query', 'https://ex.com/?q=1', 'https://ex.com/?q=1', ''],
    ['a scheme without an origin stays whole', 'mailto:someone@example.com', 'mailto:someone@example.com', ''],
    ['host and port read as a scheme stays whole', 'localhost:8080/admin', 'localhost:8080/admin', ''],
  ])('%s', (_, text, base, suffix) => {
    expect(splitUrlSuffix(text)).toEqual({ base, suffix });
  });
});

describe('extractMfaInfo', () => {
  const SECRET = 'JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP';
  test.each([
    [
      'key URI with issuer parameter and issuer:account label',
      `otpauth://totp/ACME%20Co:john%40example.com?secret=${SECRET}&issuer=ACME%20Corp&period=30`,
      { secret: SECRET, website: 'ACME Corp', username: 'john@example.com', description: 'ACME Corp - john@example.com' },
    ],
    [
      'key URI without issuer parameter, label without ":"',
      'otpauth://totp/GitHub?secret=jbswy3dpehpk3pxp',
      { secret: 'jbswy3dpehpk3pxp', website: 'GitHub', username: '', description: 'GitHub' },
    ],
    ['key URI without secret gives an empty secret', 'otpauth://totp/X:y?issuer=X', { secret: '', website: 'X', username: 'y', description: 'X - y' }],
    ['a bare Base32 text of 26 characters', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', { secret: 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', website: '', username: '', description: '' }],
    [
      'a secret= parameter in any case, upper-cased, at most 32 characters',
      `https://x.test/setup?Secret=${SECRET.toLowerCase()}AB&x=1`,
      { secret: SECRET, website: '', username: '', description: '' },
    ],
  ])('%s', (_, text, info) => {
    expect(extractMfaInfo(text)).toEqual(info);
  });

  test.each([
    ['a Base32 text under 26 characters', 'JBSWY3DPEHPK3PXP'],
    ['the same after secret=', 'app?secret=JBSWY3DPEHPK3PXP'],
    ['lower-case bare Base32', 'jbswy3dpehpk3pxpjbswy3dpeh'],
    ['a Base32 text of 33 characters', `${SECRET}A`],
    ['plain words', 'hello world'],
    ['upper-case scheme is not a key URI', `OTPAUTH://totp/x?foo=1`],
  ])('%s gives none', (_, text) => {
    expect(extractMfaInfo(text)).toBeNull();
  });

  test('a malformed label is logged and gives none', () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(extractMfaInfo('otpauth://totp/%E0%A4%A:bob?secret=ABC')).toBeNull();
    expect(log.mock.calls[0][0]).toBe('提取信息失败:');
  });
});

test('a captured secret overwrites the other fields only with non-empty values', () => {
  const state = { ...initialAddState(), website: 'kept', username: 'kept user', notes: 'kept notes', secret: 'old' };
  expect(applyMfaInfo(state, { secret: 'NEW', website: '', username: '', description: '' })).toMatchObject({
    website: 'kept',
    username: 'kept user',
    notes: 'kept notes',
    secret: 'NEW',
  });
  expect(applyMfaInfo(state, { secret: 'NEW', website: 'Site', username: 'me', description: 'Site - me' })).toMatchObject({
    website: 'Site',
    username: 'me',
    notes: 'Site - me',
  });
});

describe('records handed to the owner', () => {
  const typed = { ...initialAddState(), website: 'w', username: 'u', password: 'p', secret: 'S', jsonData: '{}', groupId: 'g1' };
  test.each([
    ['password', { username: 'u', password: 'p' }],
    ['mfa', { secret: 'S' }],
    ['base64', { username: 'u', base64Data: '' }],
    ['string', { username: 'u', stringData: '' }],
    ['json', { username: 'u', jsonData: '{}' }],
  ])('a new %s entry sends the common keys and its own inputs only', (type, own) => {
    expect(addFormRecord({ ...typed, type })).toEqual({
      website: 'w',
      url: '',
      urlSuffix: '',
      showUrl: true,
      notes: '',
      type,
      groupId: 'g1',
      description: 'w',
      ...own,
    });
  });

  test('an edited entry keeps what the form does not know and sends every state key', () => {
    const entry = { id: 'e1', type: 'password', website: 'old', username: 'u', password: 'p', description: 'old', usageCount: 3, createdAt: 'c', extra: 1 };
    const state = { ...initialEditState(entry), type: 'mfa', website: 'new', secret: 'S' };
    expect(editFormRecord(entry, state)).toEqual({
      id: 'e1',
      usageCount: 3,
      createdAt: 'c',
      extra: 1,
      description: 'old',
      type: 'mfa',
      website: 'new',
      url: '',
      urlSuffix: '',
      showUrl: true,
      username: 'u',
      password: 'p',
      secret: 'S',
      base64Data: '',
      stringData: '',
      jsonData: '',
      notes: '',
      groupId: null,
    });
  });

  test.each([
    [{}, { type: 'password', showUrl: true, groupId: null }],
    [{ type: 'note', showUrl: false, groupId: 'g' }, { type: 'note', showUrl: false, groupId: 'g' }],
    [{ showUrl: undefined, website: null }, { showUrl: undefined, website: '' }],
  ])('the edit form starts from %j', (entry, expected) => {
    expect(initialEditState(entry)).toMatchObject(expected);
  });
});

describe('fallbackPassword', () => {
  test('draws bytes below 210 modulo 70 and skips the rest', () => {
    // 210 is the largest multiple of 70 below 256: 209 gives "*", the last character;
    // 0 "a", 70 "a", 131 "9"; 210 and 255 would bias the draw and are skipped.
    const bytes = [210, 209, 0, 255, 70, 131, 25, 26, 51, 52, 61, 62, 63, 64, 65, 66, 67, 68, 69, 1];
    const fill = (array) => {
      array.set(bytes.slice(0, array.length));
      return array;
    };
    expect(fallbackPassword(fill)).toBe('*aa9zAZ09!@#$%^&');
  });

  test('uses the whole alphabet with the real random source', () => {
    const seen = new Set();
    for (let i = 0; i < 400; i += 1) {
      const password = fallbackPassword();
      expect(password).toMatch(/^[a-zA-Z0-9!@#$%^&*]{16}$/);
      for (const c of password) seen.add(c);
    }
    expect(seen.size).toBe(70);
  });
});

describe('generatorPlan', () => {
  const LOWER = 'abcdefghijklmnopqrstuvwxyz';
  const ALL = { defaultLength: 24, includeUppercase: true, includeLowercase: true, includeNumbers: true, includeSymbols: true, excludeSimilar: false, customCharset: '' };
  test.each([
    ['every class, nothing excluded: the host generator', ALL, { length: 24, host: { length: 24, includeUppercase: true, includeNumbers: true, includeSymbols: true } }],
    ['no symbols: still the host', { ...ALL, includeSymbols: false }, { length: 24, host: { length: 24, includeUppercase: true, includeNumbers: true, includeSymbols: false } }],
    ['look-alikes excluded', { ...ALL, includeSymbols: false, includeUppercase: false, excludeSimilar: true }, { length: 24, characters: [...LOWER.replace('l', ''), ...'23456789'] }],
    ['no lower-case letters', { ...ALL, includeLowercase: false, includeUppercase: false, includeSymbols: false }, { length: 24, characters: [...'0123456789'] }],
    ['no class at all', { ...ALL, includeLowercase: false, includeUppercase: false, includeNumbers: false, includeSymbols: false }, { length: 24, characters: [...LOWER] }],
    ['a custom set, each character once', { ...ALL, customCharset: 'aab€😀' }, { length: 24, characters: ['a', 'b', '€', '😀'] }],
    ['length 0 takes the default', { ...ALL, defaultLength: 0 }, { length: 16, host: { length: 16, includeUppercase: true, includeNumbers: true, includeSymbols: true } }],
    ['no settings at all', undefined, { length: 16, host: { length: 16, includeUppercase: true, includeNumbers: true, includeSymbols: true } }],
    ['a length past the host limit', { ...ALL, defaultLength: 5000 }, { length: 4096, host: { length: 4096, includeUppercase: true, includeNumbers: true, includeSymbols: true } }],
  ])('%s', (_name, generator, plan) => {
    expect(generatorPlan(generator)).toEqual(plan);
  });

  test('drawPassword skips words that would bias the draw', () => {
    // 2^32 mod 3 = 1: 4294967295 is the one word skipped for a list of three.
    const words = [4294967295, 0, 4294967293, 5];
    const fill = (array) => {
      array.set(words.slice(0, array.length));
      return array;
    };
    expect(drawPassword(['x', 'y', 'z'], 3, fill)).toBe('xyz');
  });
});
