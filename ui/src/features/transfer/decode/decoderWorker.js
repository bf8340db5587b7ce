// The page's end of the decoder worker: start it, then send one frame at a time and match
// the answer to it by id. Both waits are bounded, so a worker that never starts or never
// answers is reported instead of leaving the view waiting for ever.

export const WORKER_URL = '/wasm/cimbar-worker.js';
export const READY_TIMEOUT_MS = 15_000;
export const ANSWER_TIMEOUT_MS = 10_000;

export const WORKER_INIT_TIMEOUT = 'Worker init timeout';
export const WORKER_NO_ANSWER = 'worker_no_answer';
export const WORKER_FAILED = 'worker_failed';

// Resolves to a client once the worker posted "ready"; rejects with an Error whose message is
// WORKER_INIT_TIMEOUT (or WORKER_FAILED when the script cannot run). The worker is terminated
// on failure. `createWorker` is a seam for tests.
export function startDecoderWorker({
  url = WORKER_URL,
  readyTimeoutMs = READY_TIMEOUT_MS,
  answerTimeoutMs = ANSWER_TIMEOUT_MS,
  createWorker = (u) => new Worker(u),
} = {}) {
  const worker = createWorker(url);
  let pending = null;

  const settle = (fn, value) => {
    const request = pending;
    if (!request) return;
    pending = null;
    clearTimeout(request.timer);
    request[fn](value);
  };

  const client = {
    // Sends one "decode_frame"; the pixel buffer is transferred, not copied. Resolves to the
    // worker's answer with the same id; rejects with WORKER_NO_ANSWER after the answer timeout.
    decode(id, payload) {
      if (pending) return Promise.reject(new Error('a frame is already being decoded'));
      return new Promise((resolve, reject) => {
        pending = { id, resolve, reject, timer: setTimeout(() => settle('reject', new Error(WORKER_NO_ANSWER)), answerTimeoutMs) };
        worker.postMessage({ type: 'decode_frame', id, payload }, [payload.pixels]);
      });
    },
    terminate() {
      settle('reject', new Error(WORKER_FAILED));
      worker.terminate();
    },
  };

  return new Promise((resolve, reject) => {
    let ready = false;
    const fail = (message) => {
      clearTimeout(readyTimer);
      worker.terminate();
      reject(new Error(message));
    };
    const readyTimer = setTimeout(() => fail(WORKER_INIT_TIMEOUT), readyTimeoutMs);
    worker.onmessage = (event) => {
      const msg = event.data;
      if (!ready) {
        if (msg?.type !== 'ready') return;
        ready = true;
        clearTimeout(readyTimer);
        resolve(client);
        return;
      }
      if ((msg?.type === 'frame_result' || msg?.type === 'file_complete') && pending && msg.id === pending.id) settle('resolve', msg);
    };
    worker.onerror = (event) => {
      event?.preventDefault?.();
      if (!ready) fail(WORKER_FAILED);
      else settle('reject', new Error(WORKER_FAILED));
    };
  });
}
