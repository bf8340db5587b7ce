import { describe, expect, test } from 'vitest';
import { frameDue } from '../../ui/src/lib/cimbar.js';

// Animation frames of a display refreshing every `refreshMs`, each late by up to `jitterMs`
// (a fixed pseudo-random sequence), over `seconds`; counts the frames the loop shows.
function shownFrames({ fps, refreshMs, jitterMs, seconds, gapAt = -1, gapMs = 0 }) {
  const state = { frameIntervalMs: 1000 / fps, nextFrameTime: 0, lastTickTime: 0, lastFrameTime: 0 };
  let seed = 12345;
  const shown = [];
  let gap = 0;
  for (let k = 1; k * refreshMs < seconds * 1000; k += 1) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    const time = 1000 + k * refreshMs + gap + (seed / 2147483648) * jitterMs;
    if (k === gapAt) gap += gapMs;
    if (frameDue(state, time)) shown.push(time);
  }
  return shown;
}

describe('frame loop timing', () => {
  test.each([
    ['12 fps on 60 Hz', 12, 1000 / 60, 1],
    ['12 fps on 59.94 Hz', 12, 1000 / 59.94, 1],
    ['12 fps on 75 Hz', 12, 1000 / 75, 1],
    ['12 fps on 144 Hz', 12, 1000 / 144, 0.5],
    ['12 fps on 50 Hz', 12, 1000 / 50, 1],
    ['7 fps on 60 Hz', 7, 1000 / 60, 1],
    ['24 fps on 60 Hz', 24, 1000 / 60, 1],
  ])('%s keeps the chosen rate over 10 s', (_name, fps, refreshMs, jitterMs) => {
    const shown = shownFrames({ fps, refreshMs, jitterMs, seconds: 10 });
    const rate = (shown.length - 1) / ((shown.at(-1) - shown[0]) / 1000);
    expect(Math.abs(rate - fps)).toBeLessThanOrEqual(0.2);
  });

  test('never shows two frames closer than half a frame apart at 60 Hz', () => {
    const shown = shownFrames({ fps: 12, refreshMs: 1000 / 60, jitterMs: 1, seconds: 10 });
    const gaps = shown.slice(1).map((t, i) => t - shown[i]);
    expect(Math.min(...gaps)).toBeGreaterThan(1000 / 24);
  });

  test('a pause of the display resumes at the chosen rate without a burst of late frames', () => {
    const shown = shownFrames({ fps: 12, refreshMs: 1000 / 60, jitterMs: 1, seconds: 10, gapAt: 200, gapMs: 3000 });
    const gaps = shown.slice(1).map((t, i) => t - shown[i]);
    expect(Math.min(...gaps)).toBeGreaterThan(1000 / 24);
  });

  test('a display slower than the chosen rate shows a frame at every refresh', () => {
    const shown = shownFrames({ fps: 60, refreshMs: 1000 / 30, jitterMs: 0, seconds: 2 });
    expect(shown.length).toBe(59);
  });
});
