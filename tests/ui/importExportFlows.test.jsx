import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';
import { act, cleanup, render, renderHook, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { createI18n } from '../../ui/src/i18n/index.js';
import { ImportExportModals, useImportExportFlows } from '../../ui/src/features/import-export/index.js';
import { exportTarget, withExtension } from '../../ui/src/features/import-export/formats.js';
import { downloadTemplate } from '../../ui/src/features/import-export/templateDownload.js';

let i18n;
beforeAll(() => {
  localStorage.setItem('i18nextLng', 'en');
  i18n = createI18n();
});
let alerts;
beforeEach(() => {
  alerts = [];
  vi.spyOn(window, 'alert').mockImplementation((m) => alerts.push(m));
});
afterEach(() => {
  cleanup();
  delete window.api;
});

const wrapper = ({ children }) => <I18nextProvider i18n={i18n}>{children}</I18nextProvider>;

function flowsWith(api, { entryCount = 0 } = {}) {
  window.api = {
    selectFile: vi.fn(async () => ({ success: true, filePath: '/in/file' })),
    saveFile: vi.fn(async () => ({ success: true, filePath: '/out/file' })),
    ...api,
  };
  const onVaultChanged = vi.fn(async () => {});
  const hook = renderHook(() => useImportExportFlows({ onVaultChanged, entryCount }), { wrapper });
  return { api: window.api, onVaultChanged, flows: () => hook.result.current };
}

const entry = (id, website) => ({ id, website, username: 'u', type: 'password', password: `p-${id}` });

describe('importing rows', () => {
  test('without conflicts the new entries are added at once and the list reloads', async () => {
    const analysis = { total: 1, new: [entry('n1', 'n.com')], conflicts: [], existing: [] };
    const { api, onVaultChanged, flows } = flowsWith({
      importPasswords: vi.fn(async () => ({ success: true, requiresPreview: false, analysis })),
      processImportWithResolution: vi.fn(async () => ({ success: true, message: 'import_completed', importedCount: 1 })),
    });
    await act(() => flows().startImport('csv'));
    expect(api.selectFile).toHaveBeenCalledWith([{ name: 'CSV File', extensions: ['csv', 'txt'] }]);
    expect(api.importPasswords).toHaveBeenCalledWith('/in/file', 'text');
    expect(api.processImportWithResolution).toHaveBeenCalledWith(analysis.new, { mode: 'add', conflicts: {} });
    expect(alerts).toEqual(['Import successful! Import complete. Entries in the vault: 1']);
    expect(onVaultChanged).toHaveBeenCalledTimes(1);
    expect(flows().preview.isOpen).toBe(false);
  });

  test('with conflicts the preview lists new then incoming entries and its resolution is sent with them', async () => {
    const newOne = entry('n1', 'n.com');
    const incoming = entry('i1', 'a.com');
    const analysis = { total: 2, new: [newOne], conflicts: [{ key: 'a.com|u', imported: incoming, existing: entry('s1', 'a.com') }], existing: [] };
    const { api, onVaultChanged, flows } = flowsWith({
      importPasswords: vi.fn(async () => ({ success: true, requiresPreview: true, analysis })),
      processImportWithResolution: vi.fn(async () => ({ success: true, message: 'import_completed' })),
    });
    await act(() => flows().startImport('excel'));
    expect(api.importPasswords).toHaveBeenCalledWith('/in/file', 'excel');
    expect(api.processImportWithResolution).not.toHaveBeenCalled();

    const view = render(<ImportExportModals flows={flows()} />, { wrapper });
    expect(screen.getAllByRole('listitem').map((li) => li.getAttribute('aria-label'))).toEqual(['n.com · u', 'a.com · u']);
    await act(() => flows().preview.onConfirm({ mode: 'update', conflicts: { i1: 'both' } }));
    expect(api.processImportWithResolution).toHaveBeenCalledWith([newOne, incoming], { mode: 'update', conflicts: { i1: 'both' } });
    expect(alerts).toEqual(['Import successful! Import complete']);
    expect(onVaultChanged).toHaveBeenCalledTimes(1);
    view.rerender(<ImportExportModals flows={flows()} />);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  test('a failed merge is reported, the preview closes and nothing reloads', async () => {
    const analysis = { total: 1, new: [], conflicts: [{ key: 'a.com|u', imported: entry('i1', 'a.com'), existing: entry('s1', 'a.com') }], existing: [] };
    const { onVaultChanged, flows } = flowsWith({
      importPasswords: vi.fn(async () => ({ success: true, requiresPreview: true, analysis })),
      processImportWithResolution: vi.fn(async () => ({ success: false, message: 'not_authenticated' })),
    });
    await act(() => flows().startImport('csv'));
    await act(() => flows().preview.onConfirm({ mode: 'update', conflicts: {} }));
    expect(alerts).toEqual(['Import failed: The vault is locked, please unlock it again']);
    expect(flows().preview).toMatchObject({ isOpen: false, analysis: null });
    expect(onVaultChanged).not.toHaveBeenCalled();
  });

  test('an analysis that answers after the vault was locked opens nothing', async () => {
    let answer;
    const { flows } = flowsWith({ importPasswords: vi.fn(() => new Promise((resolve) => (answer = resolve))) });
    let started;
    act(() => {
      started = flows().startImport('csv');
    });
    await act(async () => {});
    act(() => flows().reset());
    await act(async () => {
      answer({ success: true, requiresPreview: true, analysis: { new: [], conflicts: [{ imported: entry('i1', 'a') }], existing: [] } });
      await started;
    });
    expect(flows().preview.isOpen).toBe(false);
  });
});

describe('failures are reported with their context', () => {
  test.each([
    ['an unknown import format', (f) => f.startImport('pdf'), {}, 'Import failed: Unsupported file type'],
    ['a failing open dialog', (f) => f.startImport('csv'), { selectFile: async () => ({ success: false, message: 'forbidden' }) }, 'Import failed: forbidden'],
    ['a failed analysis', (f) => f.startImport('excel'), { importPasswords: async () => ({ success: false, message: 'decryption_failed: x' }) }, 'Import failed: Decryption failed: x'],
    [
      'a file that is no spreadsheet',
      (f) => f.startImport('excel'),
      { importPasswords: async () => ({ success: false, message: 'PNG Image File is not a spreadsheet' }) },
      'Import failed: The file is not a spreadsheet this program can read (PNG Image File is not a spreadsheet)',
    ],
    [
      'a file without rows',
      (f) => f.startImport('csv'),
      { importPasswords: async () => ({ success: true, requiresPreview: false, analysis: { total: 0, new: [], conflicts: [], existing: [] } }) },
      'Import failed: The file holds no entries to import',
    ],
    ['an unreadable backup file', (f) => f.startImport('korvane'), { readFile: async () => null }, 'Import failed: Failed to read the file'],
    ['an unknown export format', (f) => f.startExport('json'), {}, 'Export failed: Unsupported file type'],
    ['a save dialog that fails', (f) => f.startExport('csv'), { saveFile: async () => ({ success: false, message: 'forbidden' }) }, 'Export failed: forbidden'],
    [
      'a cell over the spreadsheet limit',
      (f) => f.startExport('excel'),
      { exportPasswords: async () => ({ success: false, message: 'Text length must not exceed 32767 characters' }) },
      'Export failed: An entry holds a text longer than the 32,767 characters a spreadsheet cell can take (Text length must not exceed 32767 characters)',
    ],
  ])('%s', async (_name, run, api, alert) => {
    const { flows } = flowsWith(api);
    await act(() => run(flows()));
    expect(alerts).toEqual([alert]);
  });

  test('a file without rows writes nothing', async () => {
    const { api, onVaultChanged, flows } = flowsWith({
      importPasswords: async () => ({ success: true, requiresPreview: false, analysis: { total: 0, new: [], conflicts: [], existing: [] } }),
      processImportWithResolution: vi.fn(),
    });
    await act(() => flows().startImport('excel'));
    expect(api.processImportWithResolution).not.toHaveBeenCalled();
    expect(onVaultChanged).not.toHaveBeenCalled();
  });

  test('a backup file that is not JSON says so, with the parser text after, and opens no prompt', async () => {
    const { flows } = flowsWith({ readFile: async () => '{not json' });
    await act(() => flows().startImport('korvane'));
    expect(alerts).toHaveLength(1);
    expect(alerts[0]).toMatch(/^Import failed: The file is not a Korvane backup \(.+\)$/);
    expect(flows().prompt.isOpen).toBe(false);
  });

  test.each([
    ['open', (f) => f.startImport('csv'), { selectFile: vi.fn(async () => ({ success: false, message: '未选择文件' })), importPasswords: vi.fn() }, 'importPasswords'],
    ['save', (f) => f.startExport('csv'), { saveFile: vi.fn(async () => ({ success: false, message: '未选择保存位置' })), exportPasswords: vi.fn() }, 'exportPasswords'],
  ])('a cancelled %s dialog ends silently', async (_kind, run, given, next) => {
    const { api, flows } = flowsWith(given);
    await act(() => run(flows()));
    expect(alerts).toEqual([]);
    expect(api[next]).not.toHaveBeenCalled();
  });
});

describe('exporting', () => {
  test.each([
    ['excel', 'out', 'out.xlsx', 'excel'],
    ['excel', 'out.XLSX', 'out.XLSX.xlsx', 'excel'],
    ['csv', 'out.csv', 'out.csv', 'text'],
    ['csv', 'out.xlsx', 'out.xlsx.csv', 'text'],
  ])('%s to %j writes %j', async (format, chosen, written, fileType) => {
    const { api, flows } = flowsWith({
      saveFile: vi.fn(async () => ({ success: true, filePath: `/out/${chosen}` })),
      exportPasswords: vi.fn(async () => ({ success: true, message: '成功导出 0 条记录' })),
    });
    await act(() => flows().startExport(format));
    expect(api.exportPasswords).toHaveBeenCalledWith(`/out/${written}`, fileType);
    expect(alerts).toEqual(['Export successful! Entries exported: 0']);
  });

  test('the export dialogs offer one filter and the names of the interface language', async () => {
    const { api, flows } = flowsWith({ exportPasswords: async () => ({ success: true, message: '' }) });
    await act(() => flows().startExport('excel'));
    await act(() => flows().startExport('csv'));
    expect(api.saveFile.mock.calls).toEqual([
      [[{ name: 'Excel File', extensions: ['xlsx'] }], 'Korvane Passwords Export.xlsx'],
      [[{ name: 'CSV File', extensions: ['csv'] }], 'Korvane Passwords Export.csv'],
    ]);
  });

  test.each([
    ['en', 'excel', 'Korvane Passwords Export.xlsx'],
    ['en', 'korvane', 'Korvane Backup.korvane'],
    ['zh-CN', 'csv', 'Korvane密码导出.csv'],
    ['zh-CN', 'korvane', 'Korvane备份.korvane'],
  ])('in %s the %s export is offered as %j', (language, format, name) => {
    expect(exportTarget(format, i18n.getFixedT(language)).defaultName).toBe(name);
  });
});

describe('backups', () => {
  const document = { version: '1.0', timestamp: '2026-01-01T00:00:00+00:00', payload: 'cGF5', encrypted: null, iv: null, salt: null };

  test('a backup export writes the host document indented, under the name with ".korvane"', async () => {
    const { api, flows } = flowsWith({
      saveFile: vi.fn(async () => ({ success: true, filePath: '/out/mine' })),
      createBackup: vi.fn(async () => ({ success: true, backupData: document })),
      writeFile: vi.fn(async () => true),
    });
    await act(() => flows().startExport('korvane'));
    expect(api.saveFile).toHaveBeenCalledWith([{ name: 'Korvane Backup File', extensions: ['korvane'] }], 'Korvane Backup.korvane');
    expect(flows().prompt).toMatchObject({ isOpen: true, restoring: false });
    await act(() => flows().prompt.onConfirm(' pw '));
    expect(api.createBackup).toHaveBeenCalledWith(' pw ');
    expect(api.writeFile).toHaveBeenCalledWith('/out/mine.korvane', JSON.stringify(document, null, 2));
    expect(alerts).toEqual(['Export successful!']);
    expect(flows().prompt.isOpen).toBe(false);
  });

  test.each([
    ['create_backup fails', { createBackup: async () => ({ success: false, message: 'not_authenticated' }) }, 'Error: The vault is locked, please unlock it again'],
    ['the file cannot be written', { createBackup: async () => ({ success: true, backupData: {} }), writeFile: async () => false }, 'Error: Failed to read file'],
  ])('a backup export where %s is reported', async (_name, api, alert) => {
    const { flows } = flowsWith(api);
    await act(() => flows().startExport('korvane'));
    await act(() => flows().prompt.onConfirm('pw'));
    expect(alerts).toEqual([alert]);
  });

  const restoring = (confirmed) => {
    const questions = [];
    window.confirm = vi.fn(async (q) => {
      questions.push(q);
      return confirmed;
    });
    return questions;
  };
  const answers = (options) =>
    options?.dryRun ? { success: true, message: 'restore_checked', restoredCount: 2 } : { success: true, message: 'restore_success', restoredCount: 2 };

  test.each([
    ['agreed: the backup is restored and the list reloads', true],
    ['declined: nothing is written or reloaded', false],
  ])('a restore first counts the backup and asks, naming both sizes; %s', async (_name, agreed) => {
    const questions = restoring(agreed);
    const { api, onVaultChanged, flows } = flowsWith(
      { readFile: vi.fn(async () => JSON.stringify(document)), importKorvaneBackup: vi.fn(async (_d, _p, options) => answers(options)) },
      { entryCount: 5 },
    );
    await act(() => flows().startImport('korvane'));
    expect(api.selectFile).toHaveBeenCalledWith([{ name: 'Korvane Backup File', extensions: ['korvane'] }]);
    expect(flows().prompt).toMatchObject({ isOpen: true, restoring: true });
    await act(() => flows().prompt.onConfirm('backup pw'));
    expect(questions).toEqual([
      'Restoring replaces every entry of this vault. The vault now holds 5 entries; the backup holds 2. Restore the backup?',
    ]);
    expect(api.importKorvaneBackup.mock.calls).toEqual(
      agreed ? [[document, 'backup pw', { dryRun: true }], [document, 'backup pw']] : [[document, 'backup pw', { dryRun: true }]],
    );
    expect(alerts).toEqual(agreed ? ['Restore successful! Entries restored from the backup: 2'] : []);
    expect(onVaultChanged).toHaveBeenCalledTimes(agreed ? 1 : 0);
  });

  test('a refused restore is reported and closing the prompt forgets the request', async () => {
    const { api, onVaultChanged, flows } = flowsWith({
      readFile: async () => '{}',
      importKorvaneBackup: vi.fn(async () => ({ success: false, message: 'unsupported_backup_format' })),
    });
    await act(() => flows().startImport('korvane'));
    await act(() => flows().prompt.onConfirm('pw'));
    expect(alerts).toEqual(['Error: This backup format is not supported']);
    expect(onVaultChanged).not.toHaveBeenCalled();

    await act(() => flows().startImport('korvane'));
    act(() => flows().prompt.onClose());
    await act(() => flows().prompt.onConfirm('pw'));
    expect(api.importKorvaneBackup).toHaveBeenCalledTimes(1);
  });
});

test.each([
  ['name', '.xlsx', 'name.xlsx'],
  ['name.xlsx', '.xlsx', 'name.xlsx'],
  ['name.XLSX', '.xlsx', 'name.XLSX.xlsx'],
  ['name.korvane', '.korvane', 'name.korvane'],
  ['name.korvane.bak', '.korvane', 'name.korvane.bak.korvane'],
])('withExtension(%j, %j) is %j', (path, extension, expected) => {
  expect(withExtension(path, extension)).toBe(expected);
});

describe('template download', () => {
  const download = async (api, kind) => {
    window.api = api;
    await downloadTemplate(kind, i18n.getFixedT('en'));
  };

  test.each([
    ['excel', 'writeBinaryFile', new Uint8Array([1, 2])],
    ['csv', 'writeTextFile', '\uFEFFid'],
  ])('%s: the generated file goes to the chosen path unchanged', async (kind, writer, data) => {
    const api = {
      saveFile: vi.fn(async () => ({ success: true, filePath: '/out/my template' })),
      generateImportTemplate: vi.fn(async () => ({ success: true, data })),
      writeBinaryFile: vi.fn(async () => ({ success: true })),
      writeTextFile: vi.fn(async () => ({ success: true })),
    };
    await download(api, kind);
    const extension = kind === 'excel' ? 'xlsx' : 'csv';
    expect(api.saveFile).toHaveBeenCalledWith([{ name: kind === 'excel' ? 'Excel File' : 'CSV File', extensions: [extension] }], `Korvane_Import_Template.${extension}`);
    expect(api.generateImportTemplate).toHaveBeenCalledWith(kind, {
      sheetName: 'Template',
      templateDefaultName: 'Korvane_Import_Template',
      labels: { notes1: 'Example Notes', desc1: 'Example Description', notes2: 'GitHub Account', desc2: 'GitHub Account Password', notes3: 'MFA Verification Code', desc3: 'Two-Factor Authentication' },
    });
    expect(api[writer]).toHaveBeenCalledWith('/out/my template', data);
    expect(alerts).toEqual(['Template downloaded successfully: /out/my template']);
  });

  test.each([
    ['a cancelled dialog', { saveFile: async () => ({ success: false, message: '未选择保存位置' }) }, []],
    ['a failed generation', { generateImportTemplate: async () => ({ success: false, message: 'Unsupported template type' }) }, ['Failed to generate template: Unsupported template type']],
    ['a failed write', { writeTextFile: async () => Promise.reject('failed to write /out/x: No space left on device') }, ['Error: failed to write /out/x: No space left on device']],
  ])('%s', async (_name, overrides, expected) => {
    await download(
      {
        saveFile: async () => ({ success: true, filePath: '/out/x' }),
        generateImportTemplate: async () => ({ success: true, data: 'x' }),
        writeTextFile: async () => ({ success: true }),
        ...overrides,
      },
      'csv',
    );
    expect(alerts).toEqual(expected);
  });
});
