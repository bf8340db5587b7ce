// The countdown bars' motion in a window that paints without GPU compositing. Each change of
// a bar's filled share eases out over one second, as a CSS `ease-out` transition would, but is
// drawn in steps of STEP_SHARE of the bar, each at the moment the eased edge reaches it, all
// from one timer shared by every bar. Without compositing a CSS transition is drawn on the
// page's thread at every frame the screen shows, sixty a second, each frame costing some
// milliseconds whatever it changes. A second of the countdown moves the bar by a thirtieth:
// two steps, the last one drawn in the frame of the next tick. The bar is filled by scaling
// it along its width.

export const MOVE_MS = 1000;
// A sixtieth of the bar a step: two for a second of the countdown, sixty, the screen's rate,
// for the refill across the whole bar at a new 30-second step.
export const STEP_SHARE = 1 / 60;
// A move this close to its end when the next one starts ends in that frame: the next tick
// comes a second after the last, as the move does, and would otherwise cost a frame of its own.
// For the same reason a move's last step waits this long for the next move, which then draws
// it: the tick that starts the next move can come a few milliseconds after the second is over.
export const MERGE_MS = 50;

// CSS's ease-out, cubic-bezier(0, 0, 0.58, 1), as x(u) (time) and y(u) (progress).
const curveX = (u) => 3 * (1 - u) * u * u * 0.58 + u * u * u;
const curveY = (u) => 3 * u * u - 2 * u * u * u;

// The share of its time after which an ease-out move has done `progress` (0 to 1) of its way.
export function easeOutTimeFor(progress) {
  if (progress <= 0) return 0;
  if (progress >= 1) return 1;
  let low = 0;
  let high = 1;
  for (let i = 0; i < 40; i += 1) {
    const middle = (low + high) / 2;
    if (curveY(middle) < progress) low = middle;
    else high = middle;
  }
  return curveX((low + high) / 2);
}

// The steps of a move from share `from` to share `to` (0 to 1) started at `start`
// (milliseconds): one step every STEP_SHARE of the bar, at least one, each { at, share }, the
// last one `to` at the end of the move.
export function moveSteps(from, to, start) {
  // A share is a quotient of floats: a move of exactly two steps must not count three.
  const count = Math.max(1, Math.ceil(Math.abs(to - from) / STEP_SHARE - 1e-9));
  const steps = [];
  for (let k = 1; k <= count; k += 1) {
    steps.push({ at: start + MOVE_MS * easeOutTimeFor(k / count), share: k === count ? to : from + ((to - from) * k) / count });
  }
  return steps;
}

const draw = (element, share) => {
  element.style.transform = `scaleX(${share})`;
};

// Per bar element: the share drawn now, and the steps of its move still to draw.
const bars = new WeakMap();
const moving = new Set();
let timer = null;

function wake() {
  timer = null;
  const now = performance.now();
  for (const element of [...moving]) {
    const bar = bars.get(element);
    let due = null;
    while (bar.steps.length > 0 && bar.steps[0].at <= now) due = bar.steps.shift();
    if (due) {
      bar.drawn = due.share;
      draw(element, due.share);
    }
    if (bar.steps.length === 0 || !element.isConnected) moving.delete(element);
  }
  arm();
}

// When the timer must wake for `bar`: at its next step, or MERGE_MS after its last one.
function dueAt({ steps }) {
  return steps.length === 1 ? steps[0].at + MERGE_MS : steps[0].at;
}

function arm() {
  if (timer !== null || moving.size === 0) return;
  let next = Infinity;
  for (const element of moving) next = Math.min(next, dueAt(bars.get(element)));
  timer = setTimeout(wake, Math.max(0, next - performance.now()));
}

// Fills `share` (0 to 1) of `element`'s width: at once the first time, afterwards as a
// one-second eased move from where the bar is drawn now. A move still running is taken over
// from the step it shows, or from its end when that is due within MERGE_MS.
export function moveBar(element, share) {
  const bar = bars.get(element);
  if (!bar) {
    bars.set(element, { drawn: share, steps: [] });
    draw(element, share);
    return;
  }
  if (share === bar.drawn && bar.steps.length === 0) return;
  const now = performance.now();
  const end = bar.steps.at(-1);
  if (end && end.at <= now + MERGE_MS) {
    bar.drawn = end.share;
    draw(element, end.share);
  }
  bar.steps = share === bar.drawn ? [] : moveSteps(bar.drawn, share, now);
  if (bar.steps.length > 0) moving.add(element);
  else moving.delete(element);
  if (timer !== null) {
    clearTimeout(timer);
    timer = null;
  }
  arm();
}

// Ends the motion of `element`, which stays drawn where it is.
export function stopBar(element) {
  moving.delete(element);
  bars.delete(element);
  if (moving.size === 0 && timer !== null) {
    clearTimeout(timer);
    timer = null;
  }
}
