// Calls `callback` once the browser has drawn its next frame, so work queued behind a change
// on screen does not hold that change back: a browser may run ready tasks before it draws, so
// a background step started straight after a keystroke's commit can run before the keystroke
// shows. An intersection observer's first report comes in a task queued by the frame's
// rendering, after its layout and paint, and unlike animation frames and timers it is not
// driven by a page's own (or a test's fake) clock. Where the browser has no such observer the
// callback runs at once. Returns a function that cancels the call.
export function afterFrame(callback) {
  if (typeof IntersectionObserver !== 'function' || typeof document === 'undefined') {
    callback();
    return () => {};
  }
  let pending = true;
  const observer = new IntersectionObserver(() => {
    observer.disconnect();
    if (pending) {
      pending = false;
      callback();
    }
  });
  observer.observe(document.documentElement);
  return () => {
    pending = false;
    observer.disconnect();
  };
}
