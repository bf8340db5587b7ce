import { describe, expect, test } from 'vitest';
import { parseRfc3339, rfc3339Millis } from '../../ui/src/utils/rfc3339.js';

// The same texts as the host parser's own tables, so both sides accept and refuse alike.
// Expected values are the POSIX times of the same UTC moments, worked out independently.
describe('parseRfc3339 accepts the host grammar', () => {
  test.each([
    ['epoch', '1970-01-01T00:00:00Z', 0, 0],
    ['host form with +00:00', '2026-12-14T15:30:05.123456700+00:00', 1797262205, 123456700],
    ['millisecond fraction', '2026-12-14T15:30:05.123+00:00', 1797262205, 123000000],
    ['positive offset moves back', '2024-01-01T10:00:00+02:00', 1704096000, 0],
    ['negative offset with minutes', '2024-06-30T18:00:00-05:30', 1719790200, 0],
    ['unicode minus sign', '2024-06-30T18:00:00\u221205:30', 1719790200, 0],
    ['minus zero offset', '2024-01-01T08:00:00-00:00', 1704096000, 0],
    ['lower-case t and z', '2024-01-01t08:00:00z', 1704096000, 0],
    ['space separator', '2024-01-01 08:00:00Z', 1704096000, 0],
    ['one fraction digit', '2024-01-01T08:00:00.5Z', 1704096000, 500000000],
    ['digits past nine ignored', '2024-01-01T08:00:00.123456789987Z', 1704096000, 123456789],
    ['leap day', '2024-02-29T12:00:00Z', 1709208000, 0],
    ['before the epoch', '1969-07-20T20:17:40Z', -14182940, 0],
    ['one second before the epoch', '1969-12-31T23:59:59Z', -1, 0],
    ['year zero', '0000-01-01T00:00:00Z', -62167219200, 0],
    ['two-digit year is not moved into the 1900s', '0099-03-01T00:00:00Z', -59037897600, 0],
    ['last second of year 9999', '9999-12-31T23:59:59Z', 253402300799, 0],
    ['leap second', '2016-12-31T23:59:60Z', 1483228799, 1000000000],
    ['leap second with fraction', '2016-12-31T23:59:60.25Z', 1483228799, 1250000000],
    ['offset pushes into the day before', '2024-01-01T01:00:00+23:59', 1703984460, 0],
  ])('%s', (_name, text, seconds, nanos) => {
    expect(parseRfc3339(text)).toEqual({ seconds, nanos });
  });
});

describe('parseRfc3339 refuses texts outside the form', () => {
  test.each([
    ['empty', ''],
    ['word', 'yesterday'],
    ['date alone', '2024-01-01'],
    ['missing offset', '2024-01-01T10:00:00'],
    ['trailing space', '2024-01-01T10:00:00Z '],
    ['trailing line break', '2024-01-01T10:00:00Z\n'],
    ['leading space', ' 2024-01-01T10:00:00Z'],
    ['trailing text after offset', '2024-01-01T10:00:00+02:00:00'],
    ['offset without colon', '2024-01-01T10:00:00+0200'],
    ['offset hours only', '2024-01-01T10:00:00+02'],
    ['offset hour 24', '2024-01-01T10:00:00+24:00'],
    ['offset minute 60', '2024-01-01T10:00:00+01:60'],
    ['dot without digits', '2024-01-01T10:00:00.Z'],
    ['comma fraction', '2024-01-01T10:00:00,5Z'],
    ['one-digit month', '2024-1-01T10:00:00Z'],
    ['month 13', '2024-13-01T10:00:00Z'],
    ['month 0', '2024-00-10T10:00:00Z'],
    ['day 0', '2024-01-00T10:00:00Z'],
    ['february 29 of a common year', '2023-02-29T10:00:00Z'],
    ['february 29 of 1900', '1900-02-29T10:00:00Z'],
    ['april 31', '2024-04-31T10:00:00Z'],
    ['hour 24', '2024-01-01T24:00:00Z'],
    ['minute 60', '2024-01-01T10:60:00Z'],
    ['second 61', '2024-01-01T10:00:61Z'],
    ['other separator', '2024-01-01X10:00:00Z'],
    ['missing seconds', '2024-01-01T10:00Z'],
    ['five-digit year', '12024-01-01T10:00:00Z'],
    ['full-width digits', '\uFF12\uFF10\uFF12\uFF14-01-01T10:00:00Z'],
    ['arabic-indic digits', '\u0662\u0660\u0662\u0664-01-01T10:00:00Z'],
    ['sign in the year', '+2024-01-01T10:00:00Z'],
    ['embedded nul', '2024-01-01T10:00:00Z\0'],
  ])('%s', (_name, text) => {
    expect(parseRfc3339(text)).toBeNull();
  });

  test.each([[undefined], [null], [1704096000000], [{}]])('a value that is not text (%j) is no time', (value) => {
    expect(parseRfc3339(value)).toBeNull();
    expect(rfc3339Millis(value)).toBeNaN();
  });
});

describe('rfc3339Millis', () => {
  test('instants order on the UTC line whatever their offsets', () => {
    expect(rfc3339Millis('2024-01-01T10:00:00+02:00')).toBe(rfc3339Millis('2024-01-01T08:00:00Z'));
    expect(rfc3339Millis('2024-01-01T10:00:00+02:00')).toBeLessThan(rfc3339Millis('2024-01-01T09:00:00Z'));
  });

  test.each([
    ['the page template stamp', '2024-01-01T00:00:00.000Z', 1704067200000],
    ['microseconds are cut, not rounded', '2024-01-01T00:00:00.123999Z', 1704067200123],
    ['before the epoch', '1969-12-31T23:59:59.5Z', -500],
    ['a leap second reaches the next minute', '2016-12-31T23:59:60Z', 1483228800000],
  ])('%s', (_name, text, millis) => {
    expect(rfc3339Millis(text)).toBe(millis);
  });

  test('an unparseable text gives NaN', () => {
    expect(rfc3339Millis('2024-01-01T10:00:00')).toBeNaN();
  });
});
