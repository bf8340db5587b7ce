import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { CARD_SCROLLER, OUT_OF_SIGHT, backInSight, restWhileFar } from '../../ui/src/features/vault/list/restingRuns.js';

// An observer whose reports the test sends, and which counts what it is asked to observe.
let observer;
beforeEach(() => {
  vi.stubGlobal(
    'IntersectionObserver',
    class {
      constructor(report) {
        this.report = report;
        this.observed = [];
        observer = this;
      }
      observe(target) {
        this.observed.push(target);
      }
      unobserve() {}
    },
  );
});
afterEach(() => {
  vi.unstubAllGlobals();
  document.body.replaceChildren();
});

// A scrolling box holding a block box that holds `count` runs, each followed from mount.
function list(count) {
  const scroller = document.createElement('div');
  scroller.setAttribute(CARD_SCROLLER, '');
  const block = document.createElement('div');
  scroller.append(block);
  document.body.append(scroller);
  const runs = Array.from({ length: count }, () => {
    const run = document.createElement('div');
    block.append(run);
    return { run, stop: restWhileFar(run, false) };
  });
  return { block, runs: runs.map((r) => r.run), stops: runs.map((r) => r.stop) };
}
const report = (run, near) => observer.report([{ target: run, isIntersecting: near }]);
const resting = (run) => run.hasAttribute('data-resting');

test('a run far from the view rests, and wakes when it comes near', () => {
  const { runs: [run] } = list(1);
  report(run, false);
  expect(resting(run)).toBe(true);
  report(run, true);
  expect(resting(run)).toBe(false);
});

test('a run that leaves the view while out of sight rests only once its box is back in sight and it is still far', () => {
  const { block, runs: [run, other] } = list(2);
  block.setAttribute(OUT_OF_SIGHT, '');
  report(run, false);
  expect(resting(run)).toBe(false);
  // Coming near while out of sight still wakes at once.
  report(other, false);
  report(other, true);
  expect(resting(other)).toBe(false);

  const before = observer.observed.length;
  block.removeAttribute(OUT_OF_SIGHT);
  backInSight(block);
  // Only the run that owed its rest is observed afresh; its first report decides.
  expect(observer.observed.slice(before)).toEqual([run]);
  report(run, false);
  expect(resting(run)).toBe(true);
});

test('a box back in sight leaves alone the runs still out of sight in an inner box, and those let go', () => {
  const { block, runs: [inner, gone], stops } = list(2);
  block.setAttribute(OUT_OF_SIGHT, '');
  inner.setAttribute(OUT_OF_SIGHT, '');
  report(inner, false);
  report(gone, false);
  stops[1]();
  const before = observer.observed.length;
  block.removeAttribute(OUT_OF_SIGHT);
  backInSight(block);
  expect(observer.observed.length).toBe(before);
  inner.removeAttribute(OUT_OF_SIGHT);
  backInSight(inner);
  expect(observer.observed.slice(before)).toEqual([inner]);
});
