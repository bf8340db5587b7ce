import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import { act, renderHook } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { createI18n } from '../../ui/src/i18n/index.js';
import { useReceivedImport } from '../../ui/src/features/transfer/decode/useReceivedImport.js';

let i18n;
beforeAll(() => {
  localStorage.setItem('i18nextLng', 'en');
  i18n = createI18n();
});
afterEach(() => {
  delete window.api;
  window.__masterPassword = '';
});

const received = [{ id: 'a', website: 'a.example' }, { id: 'b', website: 'b.example' }];
const conflict = { key: 'k', imported: { id: 'b', website: 'b.example' }, existing: { id: 'b', website: 'old.example' } };

function setup(answers) {
  const calls = [];
  window.__masterPassword = 'mp';
  window.api = {
    invoke: vi.fn(async (cmd, args) => {
      calls.push({ cmd, args });
      const a = answers[cmd];
      if (a instanceof Error) throw a.message;
      return a;
    }),
  };
  const onRefresh = vi.fn();
  const wrapper = ({ children }) => <I18nextProvider i18n={i18n}>{children}</I18nextProvider>;
  const { result } = renderHook(() => useReceivedImport({ onRefresh }), { wrapper });
  return { result, calls, onRefresh };
}

describe('received entries', () => {
  test('go through the analysis into the preview, conflicts first, then into the vault', async () => {
    const analysis = { success: true, requiresPreview: true, analysis: { new: [received[0]], conflicts: [conflict] } };
    const { result, calls, onRefresh } = setup({ analyze_import_data: analysis, process_import_with_resolution: { success: true, message: 'import_completed', importedCount: 4 } });
    await act(() => result.current.handleDecoded({ filename: 'v.korvane', data: received, isPayload: true }));
    expect(calls[0]).toEqual({ cmd: 'analyze_import_data', args: { passwords: received, masterPassword: 'mp' } });
    expect(result.current.preview).toEqual({ isOpen: true, importData: [conflict.imported, received[0]], conflicts: [conflict] });

    const resolution = { mode: 'update', conflicts: { b: 'replace' } };
    await act(() => result.current.confirmPreview(resolution));
    expect(calls[1]).toEqual({
      cmd: 'process_import_with_resolution',
      args: { passwords: [conflict.imported, received[0]], resolution, masterPassword: 'mp' },
    });
    expect(result.current.preview.isOpen).toBe(false);
    expect(result.current.status).toEqual({ text: 'Import successful! Import complete. Entries in the vault: 4', style: 'success' });
    expect(onRefresh).toHaveBeenCalledOnce();
  });

  test('a failed analysis is logged and shown; no preview opens', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { result } = setup({ analyze_import_data: new Error('not_authenticated') });
    await act(() => result.current.handleDecoded({ data: received, isPayload: true }));
    expect(error).toHaveBeenCalledWith('Analysis failed:', 'not_authenticated');
    expect(result.current.status).toEqual({ text: 'Import failed', style: 'error' });
    expect(result.current.preview.isOpen).toBe(false);
  });

  test.each([
    ['a rejected merge', new Error('写入文件失败: disk full'), 'The file could not be written: disk full'],
    ['a merge reply without success', { success: false, message: 'encryption_failed: x' }, 'Encryption failed: x'],
  ])('%s shows the host text (mapped when known) in an alert and keeps the preview open', async (_, answer, shown) => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const analysis = { success: true, analysis: { new: received, conflicts: [] } };
    const { result, onRefresh } = setup({ analyze_import_data: analysis, process_import_with_resolution: answer });
    await act(() => result.current.handleDecoded({ data: received, isPayload: true }));
    await act(() => result.current.confirmPreview({ mode: 'update', conflicts: {} }));
    expect(alert).toHaveBeenCalledWith(shown);
    expect(result.current.preview.isOpen).toBe(true);
    expect(onRefresh).not.toHaveBeenCalled();
  });
});

test('a preview closed without confirming writes nothing and says so', async () => {
  const analysis = { success: true, requiresPreview: true, analysis: { new: [received[0]], conflicts: [conflict] } };
  const { result, calls, onRefresh } = setup({ analyze_import_data: analysis });
  await act(() => result.current.handleDecoded({ data: received, isPayload: true }));
  act(() => result.current.closePreview());
  expect(result.current.preview.isOpen).toBe(false);
  expect(result.current.status).toEqual({ text: 'Import cancelled, nothing was written', style: 'info' });
  expect(calls.map((c) => c.cmd)).toEqual(['analyze_import_data']);
  expect(onRefresh).not.toHaveBeenCalled();
});

describe('a received file that is not a payload', () => {
  test('is downloaded under its name and reported', async () => {
    URL.createObjectURL = vi.fn(() => 'blob:fake');
    URL.revokeObjectURL = vi.fn();
    const clicked = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function click() {
      clicked.push({ download: this.download, href: this.getAttribute('href') });
    });
    const { result, calls } = setup({});
    await act(() => result.current.handleDecoded({ filename: 'notes.txt', data: new Blob(['x']), isPayload: false }));
    expect(clicked).toEqual([{ download: 'notes.txt', href: 'blob:fake' }]);
    expect(calls).toEqual([]);
    expect(result.current.status).toEqual({ text: 'Decoded successfully', style: 'success' });
  });
});
