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

// Calls `report` with true or false whenever `element` comes on or goes off screen, until
// the returned function is called.
export function watchOnScreen(element, report) {
  if (typeof IntersectionObserver !== 'function') {
    report(true);
    return () => {};
  }
  watched.set(element, report);
  sharedObserver().observe(element);
  return () => {
    watched.delete(element);
    observer.unobserve(element);
  };
}

// True while the element held by `ref` is on screen.
export function useOnScreen(ref) {
  const [onScreen, setOnScreen] = useState(false);
  useEffect(() => watchOnScreen(ref.current, setOnScreen), [ref]);
  return onScreen;
}
