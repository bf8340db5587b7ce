import { useEffect, useState } from 'react';

// Whether elements are on screen, for every panel through one shared observer. Where the
// browser has no IntersectionObserver every element counts as on screen.
let observer = null;
const watched = new Map();

function sharedObserver() {
  observer ??= new IntersectionObserver((records) => {
    for (const record of records) watched.get(record.target)?.(record.isIntersecting);
  });
  return observer;
}

function observe(element, report) {
  if (watched.has(element)) return;
  watched.set(element, report);
  sharedObserver().observe(element);
}

function unobserve(element) {
  if (!watched.delete(element)) return;
  observer.unobserve(element);
}

// Boxes whose contents the browser skips while they are off screen (`content-visibility:
// auto`), marked with this attribute and followed with `followSkippingBox`. An element inside
// such a box is under the observer only while the browser draws the box: a long list then
// has a few elements under the observer instead of thousands, and the observer's work at
// every frame stays small.
export const SKIPPED_OFF_SCREEN = 'data-skipped-off-screen';
const SKIP_EVENT = 'contentvisibilityautostatechange';
const boxes = new WeakMap();

// Follows the browser's reports of whether `box` is skipped; a ref callback for the box.
// Until the first report (and where the browser sends none) its elements are observed.
export function followSkippingBox(box) {
  if (!box || boxes.has(box) || !(`on${SKIP_EVENT}` in box)) return;
  const state = { skipped: false, members: new Map() };
  boxes.set(box, state);
  box.addEventListener(SKIP_EVENT, (event) => {
    if (event.target !== box || event.skipped === state.skipped) return;
    state.skipped = event.skipped;
    for (const [element, report] of state.members) {
      if (state.skipped) {
        unobserve(element);
        report(false);
      } else {
        observe(element, report);
      }
    }
  });
}

// Calls `report` with true or false whenever `element` comes on or goes off screen, until
// the returned function is called.
export function watchOnScreen(element, report) {
  if (typeof IntersectionObserver !== 'function') {
    report(true);
    return () => {};
  }
  const box = boxes.get(element.closest?.(`[${SKIPPED_OFF_SCREEN}]`));
  box?.members.set(element, report);
  if (!box?.skipped) observe(element, report);
  return () => {
    box?.members.delete(element);
    unobserve(element);
  };
}

// True while the element held by `ref` is on screen.
export function useOnScreen(ref) {
  const [onScreen, setOnScreen] = useState(false);
  useEffect(() => watchOnScreen(ref.current, setOnScreen), [ref]);
  return onScreen;
}
