import { describe, expect, test } from 'vitest';
import { csvText, rowsFromCsvText, rowsFromWorkbookBytes, workbookBytes } from '../../ui/src/lib/spreadsheet.js';

// Texts that spreadsheet readers like to reinterpret or that XML and CSV treat specially.
const TEXTS = [
  ['leading zeros', '007'],
  ['a truth value', 'TRUE'],
  ['an exponent', '1e5'],
  ['a 20-digit number', '12345678901234567890'],
  ['a hex number', '0x10'],
  ['an ISO time', '2024-01-01T00:00:00Z'],
  ['a formula', '=SUM(1+1)'],
  ['commas and quotes', 'a, "b", c'],
  ['a lone CR', 'cr\ronly'],
  ['LF line breaks', 'one\ntwo'],
  ['a literal OOXML escape', 'lit _x000D_ and _x005F_ here'],
  ['CJK and an emoji', '中文备注，含逗号 日本語 한국어 🔑'],
  ['surrounding spaces', '  spaced  '],
  ['a tab', 'a\tb'],
  ['XML markup', '<b>&amp;</b>'],
];

describe('texts come back exactly', () => {
  // The library's .xlsx reader turns every CR LF pair into LF, whatever the file holds.
  test('through CSV: CR LF line breaks', () => {
    expect(rowsFromCsvText(csvText([{ id: '1', value: 'one\r\ntwo\r\n' }]))).toEqual([{ id: '1', value: 'one\r\ntwo\r\n' }]);
  });

  test.each(TEXTS)('through .xlsx: %s', (_name, text) => {
    expect(rowsFromWorkbookBytes(workbookBytes([{ id: '1', [`k ${text}`]: text }], 'S'))).toEqual([{ id: '1', [`k ${text}`]: text }]);
  });

  test.each(TEXTS)('through CSV: %s', (_name, text) => {
    expect(rowsFromCsvText(csvText([{ id: '1', value: text }]))).toEqual([{ id: '1', value: text }]);
  });
});

describe('the .xlsx cell limit', () => {
  test('a cell of 32,767 characters is written whole', () => {
    const text = 'x'.repeat(32767);
    expect(rowsFromWorkbookBytes(workbookBytes([{ notes: text }], 'S'))).toEqual([{ notes: text }]);
  });

  test('a longer cell fails the whole write instead of being cut', () => {
    expect(() => workbookBytes([{ notes: 'ok' }, { notes: 'x'.repeat(32768) }], 'S')).toThrow('Text length must not exceed 32767 characters');
  });
});

test('workbook values keep their types; CSV values are all text', () => {
  const rows = [{ n: 12345, b: true, s: '12345' }];
  expect(rowsFromWorkbookBytes(workbookBytes(rows, 'S'))).toEqual(rows);
  expect(rowsFromCsvText(csvText(rows))).toEqual([{ n: '12345', b: 'TRUE', s: '12345' }]);
});
