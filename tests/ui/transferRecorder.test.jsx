import { afterEach, expect, test, vi } from 'vitest';
import { act, renderHook, waitFor } from '@testing-library/react';
import { useRecorder } from '../../ui/src/features/transfer/useRecorder.js';

afterEach(() => {
  delete window.api;
  delete window.MediaRecorder;
});

// A recorder that hands over the scripted chunks when stopped, as a browser does.
function scriptedRecorder(chunks) {
  return class {
    static isTypeSupported = (type) => type === 'video/webm;codecs=vp8';
    constructor(stream, options) {
      this.mimeType = options.mimeType;
      this.state = 'inactive';
    }
    start() {
      this.state = 'recording';
    }
    stop() {
      this.state = 'inactive';
      for (const data of chunks) this.ondataavailable?.({ data });
      this.onstop?.();
    }
  };
}

const canvas = { captureStream: () => ({ getTracks: () => [{ stop() {} }] }) };

test.each([
  ['no chunk at all', [], null],
  ['only empty chunks', [new Blob([]), new Blob([])], null],
  ['two chunks joined in order', [new Blob([new Uint8Array([1, 2])]), new Blob([]), new Blob([new Uint8Array([3])])], [1, 2, 3]],
])('a stopped video recording with %s', async (_name, chunks, saved) => {
  window.MediaRecorder = scriptedRecorder(chunks);
  window.api = {
    saveFile: vi.fn(async () => ({ success: true, filePath: '/chosen/cimbar-bu.webm' })),
    writeBinaryFile: vi.fn(async () => ({ success: true })),
  };
  const failed = vi.spyOn(console, 'error').mockImplementation(() => {});
  const { result } = renderHook(() => useRecorder({ canvasRef: { current: canvas }, densityMode: 'bu', payloadLength: 100, active: true }));
  act(() => result.current.setFormat('webm'));
  act(() => result.current.start());
  expect(result.current.phase).toBe('recording');
  act(() => result.current.stop());
  await waitFor(() => expect(result.current.phase).toBe('idle'));
  if (saved) {
    expect(window.api.saveFile).toHaveBeenCalledWith([{ name: 'WEBM', extensions: ['webm'] }], 'cimbar-bu.webm');
    expect(window.api.writeBinaryFile).toHaveBeenCalledWith('/chosen/cimbar-bu.webm', new Uint8Array(saved));
    expect(failed).not.toHaveBeenCalled();
  } else {
    // Nothing to save: no dialog, no empty file, and the failure is logged.
    expect(window.api.saveFile).not.toHaveBeenCalled();
    expect(window.api.writeBinaryFile).not.toHaveBeenCalled();
    expect(failed).toHaveBeenCalledWith('Recording failed:', expect.any(Error));
  }
  failed.mockRestore();
});
