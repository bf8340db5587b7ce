import { describe, expect, test } from 'vitest';
import { meterReading, scorePassword } from '../../ui/src/api/strength.js';

describe('scorePassword', () => {
  test.each([
    ['', 0, '很弱'],
    ['abcdefgh', 1, '弱'],
    ['abcdefghijkl', 2, '中等'],
    ['Abcdefgh', 2, '中等'],
    ['Abcdefgh1', 3, '强'],
    ['Ab1!', 3, '强'],
    ['Abcdefgh1!', 4, '很强'],
    ['Abcdefghij1!', 5, '很强'],
    ['abcdefgh ', 2, '中等'],
    ['пароль12', 3, '强'],
  ])('%j scores %i (%s)', (password, strength, level) => {
    expect(scorePassword(password)).toEqual({ strength, level, score: 20 * strength });
  });
});

describe('meterReading', () => {
  test.each([
    [0, 'weak', 0],
    [2, 'weak', 40],
    [3, 'medium', 60],
    [4, 'strong', 80],
    [5, 'veryStrong', 100],
  ])('%i points read as %s at %i%%', (strength, tier, percent) => {
    expect(meterReading(strength)).toEqual({ tier, percent });
  });
});
