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
    expect(result.current.videoUnavailable).toBe(false);
  } else {
    // Nothing to save: no dialog, no empty file; the failure is logged and the view is told
    // that video cannot be recorded here.
    expect(window.api.saveFile).not.toHaveBeenCalled();
    expect(window.api.writeBinaryFile).not.toHaveBeenCalled();
    expect(failed).toHaveBeenCalledWith('Recording failed:', expect.any(Error));
    expect(result.current.videoUnavailable).toBe(true);
    // Choosing another format takes the notice away.
    act(() => result.current.setFormat('gif'));
    expect(result.current.videoUnavailable).toBe(false);
  }
  failed.mockRestore();
});

// A web view without a recorder, or whose recorder takes none of the offered types (it then
// refuses the plain WebM fallback), records nothing and says so.
test.each([
  ['no MediaRecorder at all', undefined],
  [
    'a recorder that supports none of the types',
    class {
      static isTypeSupported = () => false;
      constructor() {
        throw new DOMException('unsupported', 'NotSupportedError');
      }
    },
  ],
])('video recording in a web view with %s', (_name, recorder) => {
  window.MediaRecorder = recorder;
  window.api = { saveFile: vi.fn(), writeBinaryFile: vi.fn() };
  const stopped = vi.fn();
  const withTracks = { captureStream: () => ({ getTracks: () => [{ stop: stopped }] }) };
  const failed = vi.spyOn(console, 'error').mockImplementation(() => {});
  const { result } = renderHook(() => useRecorder({ canvasRef: { current: withTracks }, densityMode: 'bu', payloadLength: 100, active: true }));
  act(() => result.current.start());
  expect(result.current.phase).toBe('idle');
  expect(result.current.videoUnavailable).toBe(true);
  expect(window.api.saveFile).not.toHaveBeenCalled();
  if (recorder) expect(stopped).toHaveBeenCalled();
  failed.mockRestore();
});
