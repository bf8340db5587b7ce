// The receiving tab of the transfer page with a scripted decoder worker in place of the
// real one, for the tests of its panels and time-outs (the real decoder runs in the rig).
import { openPage } from './index.mjs';
import { logInThroughPage, openTransferReceiveTab } from './screens.mjs';

// A decoder worker script with a fixed behaviour: `ready` (posts "ready"), and `answer`:
// "never", "progress" (every frame reports `progress`) or "file" (the first frame completes
// the file `filename` with the bytes of `text`).
export function workerScript(behaviour) {
  return `const b = ${JSON.stringify(behaviour)};
    if (b.ready) postMessage({ type: 'ready' });
    onmessage = (e) => {
      const m = e.data;
      if (b.answer === 'progress') postMessage({ type: 'frame_result', id: m.id, progress: b.progress });
      if (b.answer === 'file') {
        const data = new TextEncoder().encode(b.text).buffer;
        postMessage({ type: 'file_complete', id: m.id, filename: b.filename, data }, [data]);
      }
    };`;
}

// Counts the workers the page starts and keeps the camera streams it opens.
export const WATCH_PAGE = `(() => {
  window.__workers = 0;
  const Original = window.Worker;
  window.Worker = class extends Original {
    constructor(...args) { super(...args); window.__workers += 1; }
  };
  window.__streams = [];
  const media = navigator.mediaDevices;
  const getUserMedia = media.getUserMedia.bind(media);
  media.getUserMedia = async (c) => { const s = await getUserMedia(c); window.__streams.push(s); return s; };
})();`;

// Logs into `world`'s page and opens the receiving tab with the scripted `worker`.
export async function receivingPage(world, password, { worker, clock = false, storage, texts = {} }) {
  const { page, context, problems } = await openPage(world.browser, world.bridge, { clock, storage, initScripts: [WATCH_PAGE] });
  await useWorker(context, worker);
  await logInThroughPage(page, password, texts.login);
  await openTransferReceiveTab(page, texts.transfer);
  return { page, context, problems };
}

export const useWorker = (context, worker) =>
  context.route('**/wasm/cimbar-worker.js', (route) => route.fulfill({ contentType: 'text/javascript', body: workerScript(worker) }));

// Leaving the tab and coming back mounts the view again, with a new worker.
export async function reopenReceiveTab(page, { generate = 'Generate', receive = 'Receive' } = {}) {
  await page.getByRole('tab', { name: generate }).click();
  await page.getByRole('tab', { name: receive }).click();
}

export const workers = (page) => page.evaluate(() => window.__workers);
export const liveTracks = (page) => page.evaluate(() => window.__streams.flatMap((s) => s.getTracks()).filter((t) => t.readyState === 'live').length);
