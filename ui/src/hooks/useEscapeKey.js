import { useEffect, useRef } from 'react';

// The open dialogs that Escape closes, the latest opened last: one key press closes only
// the top one. A field that handles Escape itself (and prevents its default) keeps it.
const open = [];

function onKeyDown(event) {
  if (event.key !== 'Escape' || event.defaultPrevented || open.length === 0) return;
  event.preventDefault();
  open[open.length - 1].current();
}

// Closes a dialog with Escape while `active` is true.
export function useEscapeKey(active, onEscape) {
  const handler = useRef(onEscape);
  handler.current = onEscape;
  useEffect(() => {
    if (!active) return undefined;
    open.push(handler);
    if (open.length === 1) document.addEventListener('keydown', onKeyDown);
    return () => {
      open.splice(open.indexOf(handler), 1);
      if (open.length === 0) document.removeEventListener('keydown', onKeyDown);
    };
  }, [active]);
}
