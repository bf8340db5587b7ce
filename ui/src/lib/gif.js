// The one wrapper over gif.js: an animated GIF from a list of equal-sized frames. Its
// workers load "/gif.worker.js", which the page build copies from the package.
import GIF from 'gif.js/dist/gif.js';

export const GIF_WORKER_URL = '/gif.worker.js';

// Encodes `frames` (ImageData, canvases or 2D contexts) with `delay` ms each into a GIF
// blob; `onProgress` gets the share done (0...1). Rejects when the workers fail.
export function encodeGif(frames, { width, height, delay, onProgress }) {
  return new Promise((resolve, reject) => {
    const gif = new GIF({ workers: 2, quality: 10, workerScript: GIF_WORKER_URL, width, height });
    for (const frame of frames) gif.addFrame(frame, { delay, copy: true });
    gif.on('progress', (share) => onProgress?.(share));
    gif.on('finished', (blob) => resolve(blob));
    gif.on('abort', () => reject(new Error('GIF encoding aborted')));
    try {
      gif.render();
    } catch (e) {
      reject(e);
    }
  });
}
