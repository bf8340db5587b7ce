// The 30-second steps of one-time codes as the page clock sees them. The host computes the
// codes; the page only needs to know when a step ends.
export const STEP_SECONDS = 30;

// The step of a time in milliseconds since the Unix epoch, and the whole seconds left in
// it: from 30 at the start of a step down to 1.
export function stepAt(ms) {
  const seconds = Math.floor(ms / 1000);
  const intoStep = ((seconds % STEP_SECONDS) + STEP_SECONDS) % STEP_SECONDS;
  return { step: Math.floor(seconds / STEP_SECONDS), secondsLeft: STEP_SECONDS - intoStep };
}

// The countdown bar: its filled share in per cent and its left-to-right gradient, green-blue
// while more than 20 seconds are left, amber-orange while more than 10, then red-pink.
export function countdownBar(secondsLeft) {
  const width = (secondsLeft / STEP_SECONDS) * 100;
  if (secondsLeft > 20) return { width, from: '#10b981', to: '#3b82f6' };
  if (secondsLeft > 10) return { width, from: '#f59e0b', to: '#f97316' };
  return { width, from: '#ef4444', to: '#ec4899' };
}

// One clock for every panel on the page: a single timer, woken at each whole second while
// anyone listens, hands the time to every listener in one task (so React draws once).
const listeners = new Set();
let timer = null;

function arm() {
  timer = setTimeout(tick, 1000 - (Date.now() % 1000));
}

function tick() {
  timer = null;
  const now = Date.now();
  for (const listener of [...listeners]) listener(now);
  if (listeners.size > 0 && timer === null) arm();
}

// Calls `listener` with the time in milliseconds at every whole second until the returned
// function is called.
export function onEverySecond(listener) {
  listeners.add(listener);
  if (timer === null) arm();
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0 && timer !== null) {
      clearTimeout(timer);
      timer = null;
    }
  };
}
