// A scripted host for the command layer: records every call and answers from a table.
import { vi } from 'vitest';
import { createApi } from '../../ui/src/api/createApi.js';

export function fakeHost(answers = {}) {
  const calls = [];
  const answer = async (cmd, args) => {
    calls.push({ cmd, args });
    const a = answers[cmd];
    if (a instanceof Error) throw a.message; // host errors are plain strings
    return typeof a === 'function' ? a(args) : (a ?? null);
  };
  return {
    calls,
    invoke: answer,
    dialog: { open: (o) => answer('plugin:dialog|open', o), save: (o) => answer('plugin:dialog|save', o) },
    fs: {
      readTextFile: (path) => answer('plugin:fs|read_text_file', { path }),
      readFile: (path) => answer('plugin:fs|read_file', { path }),
      writeFile: (path, data) => answer('plugin:fs|write_file', { path, data }),
      writeTextFile: (path, contents) => answer('plugin:fs|write_text_file', { path, contents }),
    },
    shell: { open: (url) => answer('plugin:shell|open', { url }) },
  };
}

export function fakeWindow(masterPassword = 'mp') {
  const target = new EventTarget();
  return {
    __masterPassword: masterPassword,
    location: { reload: vi.fn() },
    localStorage: { clear: vi.fn() },
    navigator: { language: 'de-DE', platform: 'Linux x86_64', userAgent: 'test' },
    confirm: vi.fn(),
    prompt: vi.fn(),
    addEventListener: target.addEventListener.bind(target),
    removeEventListener: target.removeEventListener.bind(target),
    dispatchEvent: target.dispatchEvent.bind(target),
  };
}

export function apiWith(answers, { masterPassword = 'mp', inHost = true } = {}) {
  const host = fakeHost(answers);
  const win = fakeWindow(masterPassword);
  return { api: createApi({ host, inHost, win }), host, win };
}

export const hostError = (text) => new Error(text);
