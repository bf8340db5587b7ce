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

// One observer for each scrolling box, kept under the document for runs outside one; a
// box's observer goes once its runs are gone, as each run is let go when it leaves the
// document.
const observers = new WeakMap();

function observerFor(root) {
  let observer = observers.get(root ?? document);
  if (!observer) {
    observer = new IntersectionObserver(
      (records) => {
        for (const record of records) record.target.toggleAttribute(RESTING, !record.isIntersecting);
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
  return () => observer.unobserve(box);
}
