// Steps and probes shared by the barcode transfer tests.

// Entries stored through the host as the page would add them.
export async function seedEntries(bridge, masterPassword, entries) {
  const stored = [];
  for (const entry of entries) stored.push(await bridge.invoke('add_password', { password: entry, masterPassword }));
  return stored;
}

// Films the page's barcode as a receiver would: copies of the labelled barcode canvas,
// scaled to 512 by 512, go to the decoder worker until it hands back a whole file.
// Resolves {filename, text, frames} (frames = distinct pictures sent).
export async function receiveFromBarcode(page, { label = 'Transfer barcode', maxFrames = 600 } = {}) {
  return page.evaluate(
    async ({ label, maxFrames }) => {
      const worker = new Worker('/wasm/cimbar-worker.js');
      const answer = () => new Promise((resolve) => (worker.onmessage = (e) => resolve(e.data)));
      const ready = await answer();
      if (ready.type !== 'ready') throw new Error(`worker said ${ready.type}`);
      const scratch = document.createElement('canvas');
      scratch.width = 512;
      scratch.height = 512;
      const context = scratch.getContext('2d', { willReadFrequently: true });
      let frames = 0;
      let previous = '';
      try {
        while (frames < maxFrames) {
          await new Promise((resolve) => requestAnimationFrame(resolve));
          const source = document.querySelector(`canvas[aria-label="${label}"]`);
          if (!source || source.width === 0) continue;
          context.drawImage(source, 0, 0, 512, 512);
          const pixels = context.getImageData(0, 0, 512, 512).data;
          const signature = Array.from(pixels.subarray(0, 512 * 512 * 4).filter((_, i) => i % 4099 === 0)).join(',');
          if (signature === previous) continue;
          previous = signature;
          frames += 1;
          const reply = answer();
          worker.postMessage(
            { type: 'decode_frame', id: frames, payload: { pixels: pixels.buffer, width: 512, height: 512, mode: 0, frameCount: frames } },
            [pixels.buffer],
          );
          const result = await reply;
          if (result.type === 'file_complete') return { filename: result.filename, text: new TextDecoder().decode(result.data), frames };
        }
        throw new Error(`no whole file after ${frames} frames`);
      } finally {
        worker.terminate();
      }
    },
    { label, maxFrames },
  );
}

// Counts the engine's frames (calls of its frame advance) during `ms` of animation frames.
export async function framesDuring(page, ms) {
  return page.evaluate(async (ms) => {
    const module = window.Module;
    const advance = module._cimbare_next_frame;
    let count = 0;
    module._cimbare_next_frame = () => {
      count += 1;
      return advance();
    };
    const start = performance.now();
    while (performance.now() - start < ms) await new Promise((resolve) => requestAnimationFrame(resolve));
    module._cimbare_next_frame = advance;
    return count;
  }, ms);
}

// Counts the bytes the page's video recorders hand over, so a test stops a recording only
// once the encoder has produced something: on a busy machine it can lag the clock by seconds.
export const COUNT_RECORDED = `(() => {
  const Native = window.MediaRecorder;
  window.__recordedBytes = 0;
  window.MediaRecorder = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener('dataavailable', (e) => (window.__recordedBytes += e.data ? e.data.size : 0));
    }
  };
})();`;

// Polls `probe` until it returns a truthy value.
export async function eventually(probe, { timeout = 20000, what = 'the condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
