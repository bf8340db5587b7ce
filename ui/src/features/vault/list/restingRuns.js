// Runs of cards far from the view rest. At rest a card drops what gives its elements a
// render layer of their own in WebKit (the icons' masks, clipped text, the kind's name drawn
// behind it, opacity; the `resting:` classes and the `.mask-icon` rule of index.css), and
// nothing of its layout changes. A layout that moves a run, as every keystroke that changes
// the list moves the runs after the first, costs WebKit a little for each layer in the moved
// part: ten thousand cards of nearly twenty layers each held every such frame for some 70 ms.
// The card's own box keeps its clipping and position: a browser that holds the scroll
// position to the element in view gives that up in a frame where the element's overflow
// changes, so a jump onto resting cards would land elsewhere. A run wakes while it is still
// a screen and a half away, so scrolling meets the cards drawn as they are; a jump far into
// the list may show a resting run for a frame.

// The scrolling box that holds the runs, marked with this attribute.
export const CARD_SCROLLER = 'data-card-scroller';
const RESTING = 'data-resting';

// A box of the list put out of sight while its runs wait for their slice (VaultList), marked
// with this attribute. A run in such a box that leaves the view does not go to rest there:
// its cards are not drawn, and restyling a run's cards for rest holds the frame of the
// keystroke that hid it by some 20 ms. It rests, if it is still far, once its box comes
// back into sight (`backInSight`).
export const OUT_OF_SIGHT = 'data-out-of-sight';
// The runs that left the view while out of sight, by the observer that follows them.
const owed = new Map();

// One observer for each scrolling box, kept under the document for runs outside one; a
// box's observer goes once its runs are gone, as each run is let go when it leaves the
// document.
const observers = new WeakMap();

function observerFor(root) {
  let observer = observers.get(root ?? document);
  if (!observer) {
    observer = new IntersectionObserver(
      (records) => {
        for (const { target, isIntersecting } of records) {
          if (!isIntersecting && target.closest(`[${OUT_OF_SIGHT}]`)) {
            owed.set(target, observer);
            continue;
          }
          owed.delete(target);
          target.toggleAttribute(RESTING, !isIntersecting);
        }
      },
      { root, rootMargin: '150% 0px' },
    );
    observers.set(root ?? document, observer);
  }
  return observer;
}

// Lets `box` rest while it is far from its scrolling box's view, starting at rest when
// `resting` is true, until the returned function is called. Where the browser has no
// IntersectionObserver the box never rests.
export function restWhileFar(box, resting) {
  if (!box || typeof IntersectionObserver !== 'function') return () => {};
  const observer = observerFor(box.closest(`[${CARD_SCROLLER}]`));
  box.toggleAttribute(RESTING, resting);
  observer.observe(box);
  return () => {
    owed.delete(box);
    observer.unobserve(box);
  };
}

// Called once `box`, a box of the list, is no longer out of sight: each run in it that left
// the view meanwhile is observed afresh, and the observer's first report puts it to rest
// where it is still far.
export function backInSight(box) {
  if (!box) return;
  for (const [run, observer] of [...owed]) {
    if (!box.contains(run) || run.closest(`[${OUT_OF_SIGHT}]`)) continue;
    owed.delete(run);
    observer.unobserve(run);
    observer.observe(run);
  }
}
