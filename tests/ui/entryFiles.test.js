import { describe, expect, test, vi } from 'vitest';
import * as XLSX from 'xlsx';
import { apiWith, hostError } from './fakeHost.js';
import { buildTemplateRows, cleanImportRows, exportRows } from '../../ui/src/api/entryRows.js';
import { rowsFromWorkbookBytes } from '../../ui/src/lib/spreadsheet.js';

const writes = (host) => host.calls.filter((c) => c.cmd.startsWith('plugin:fs|write'));

describe('cleanImportRows', () => {
  test.each([
    ['drops empty, null and undefined cells', { website: 'a', notes: '', x: null, y: undefined }, { website: 'a' }],
    ['turns the descriptive columns into text', { website: 12, username: 12345, url: true, notes: 0, description: 1.5 }, { website: '12', username: '12345', url: 'true', notes: '0', description: '1.5' }],
    ['keeps the type of every other value', { password: 12345, usageCount: 3, favourite: false }, { password: 12345, usageCount: 3, favourite: false }],
    ['keeps a cell holding a space', { notes: ' ' }, { notes: ' ' }],
    ['keeps headers in other languages as they are', { 网站: 'x.com' }, { 网站: 'x.com' }],
  ])('%s', (_name, row, expected) => {
    expect(cleanImportRows([row])).toEqual([expected]);
  });
});

describe('exportRows', () => {
  test('leading columns come first with their defaults, then the entry keys in its order', () => {
    const [row] = exportRows([{ dataType: 'password', id: '1', usageCount: 2, website: 'w' }]);
    expect(Object.keys(row)).toEqual([
      'id', 'type', 'website', 'username', 'password', 'secret', 'notes', 'description', 'groupId', 'createdAt', 'updatedAt', 'dataType', 'usageCount',
    ]);
    expect(row).toMatchObject({ id: '1', type: 'password', website: 'w', secret: '', groupId: null, usageCount: 2 });
  });
});

describe('exportPasswords', () => {
  test('writes CSV text with a byte-order mark and reports the count', async () => {
    const entries = [
      { id: '1', website: 'a.com', username: 'u', password: 'p,1', usageCount: 1 },
      { id: '2', website: 'b.com', extra: 'x' },
    ];
    const { api, host } = apiWith({ load_passwords: entries });
    expect(await api.exportPasswords('/tmp/out.csv', 'text')).toEqual({ success: true, message: '成功导出 2 条记录' });
    const [{ args }] = writes(host);
    const lines = args.contents.split('\n');
    expect(lines[0]).toBe('\uFEFFid,type,website,username,password,secret,notes,description,groupId,createdAt,updatedAt,usageCount,extra');
    expect(lines[1]).toBe('1,password,a.com,u,"p,1",,,,,,,1,');
    expect(lines[2]).toBe('2,password,b.com,,,,,,,,,,x');
  });

  test('writes a workbook whose first sheet reads back as the rows', async () => {
    const { api, host } = apiWith({ load_passwords: [{ id: '1', website: 'a.com', password: 'p' }] });
    await api.exportPasswords('/tmp/out.xlsx', 'excel');
    const [{ cmd, args }] = writes(host);
    expect(cmd).toBe('plugin:fs|write_file');
    const book = XLSX.read(args.data, { type: 'array' });
    expect(book.SheetNames).toEqual(['Passwords']);
    expect(rowsFromWorkbookBytes(args.data)).toEqual([
      { id: '1', type: 'password', website: 'a.com', username: '', password: 'p', secret: '', notes: '', description: '', groupId: '', createdAt: '', updatedAt: '' },
    ]);
  });

  test('a failed vault load is reported and no file is written', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { api, host } = apiWith({ load_passwords: hostError('decryption_failed: x') });
    expect(await api.exportPasswords('/tmp/out.csv', 'text')).toEqual({ success: false, message: 'decryption_failed: x' });
    expect(writes(host)).toEqual([]);
  });
});

describe('importPasswords', () => {
  test('CSV cells stay text, the byte-order mark is dropped and blank rows are skipped', async () => {
    const csv = '\uFEFFwebsite,username,password,notes\r\na.com,007,0x10,TRUE\r\n,,,\r\nb.com, ,12345,\r\n';
    const { api, host } = apiWith({ 'plugin:fs|read_text_file': csv, analyze_import_data: { success: true } });
    expect(await api.importPasswords('/tmp/in.csv', 'text')).toEqual({ success: true });
    expect(host.calls.at(-1)).toEqual({
      cmd: 'analyze_import_data',
      args: {
        passwords: [
          { website: 'a.com', username: '007', password: '0x10', notes: 'TRUE' },
          { website: 'b.com', username: ' ', password: '12345' },
        ],
        masterPassword: 'mp',
      },
    });
  });

  test('workbook numbers stay numbers except in the descriptive columns', async () => {
    const sheet = XLSX.utils.aoa_to_sheet([
      ['website', 'username', 'password'],
      ['a.com', 12345, 12345],
    ]);
    const book = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(book, sheet, 'Any');
    const bytes = new Uint8Array(XLSX.write(book, { type: 'array', bookType: 'xlsx' }));
    const { api, host } = apiWith({ 'plugin:fs|read_file': bytes, analyze_import_data: { success: true } });
    await api.importPasswords('/tmp/in.xlsx', 'excel');
    expect(host.calls.at(-1).args.passwords).toEqual([{ website: 'a.com', username: '12345', password: 12345 }]);
  });

  test('an unreadable file is wrapped with the reader text', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { api } = apiWith({ 'plugin:fs|read_text_file': hostError('读取文件失败: x') });
    expect(await api.importPasswords('/tmp/in.csv', 'text')).toEqual({ success: false, message: '读取文件失败: x' });
  });
});

describe('import template', () => {
  test('the downloaded CSV template imports as its three example entries', async () => {
    const { api } = apiWith({});
    const template = await api.generateImportTemplate('csv', { templateDefaultName: 'T' });
    expect(template).toMatchObject({ success: true, filename: 'T.csv', mimeType: 'text/csv;charset=utf-8' });
    expect(template.data.split('\n')[0]).toBe('\uFEFFid,website,username,password,notes,description,type,groupId,createdAt,updatedAt,secret');

    const reader = apiWith({ 'plugin:fs|read_text_file': template.data, analyze_import_data: (a) => a.passwords });
    const rows = await reader.api.importPasswords('/tmp/t.csv', 'text');
    expect(rows.map((r) => [r.id, r.type, r.secret, 'password' in r])).toEqual([
      ['example-id-1', 'password', undefined, true],
      ['example-id-2', 'password', undefined, true],
      ['example-id-3', 'mfa', 'MZXQ4TLNRV6WCK2D', false],
    ]);
  });

  test.each([
    [{}, ['Example Note', 'Example Description', 'GitHub Account', 'GitHub Account Password', 'MFA Code', 'Two-Factor Authentication']],
    [{ notes1: 'N1', desc3: 'D3', notes2: '' }, ['N1', 'Example Description', 'GitHub Account', 'GitHub Account Password', 'MFA Code', 'D3']],
  ])('labels %j fill the notes and descriptions', (labels, expected) => {
    const rows = buildTemplateRows(labels, '2025-01-01T00:00:00.000Z');
    expect(rows.flatMap((r) => [r.notes, r.description])).toEqual(expected);
  });

  test.each(['pdf', undefined])('kind %s is not supported', async (kind) => {
    const { api } = apiWith({});
    expect(await api.generateImportTemplate(kind)).toEqual({ success: false, message: 'Unsupported template type' });
  });

  test('the workbook template has one sheet named by the options', async () => {
    const { api } = apiWith({});
    const template = await api.generateImportTemplate('excel');
    expect(template.filename).toBe('Korvane_Template.xlsx');
    expect(XLSX.read(template.data, { type: 'array' }).SheetNames).toEqual(['Template']);
  });
});
