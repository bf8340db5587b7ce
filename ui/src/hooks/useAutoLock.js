import { useEffect, useRef } from 'react';

export const ACTIVITY_EVENTS = ['mousedown', 'mousemove', 'keydown', 'scroll', 'touchstart', 'click'];
// Activity closer than this to the last counted one does not restart the timer.
export const ACTIVITY_GAP_MS = 500;

// Locks after `timeout` milliseconds without counted activity while `active` is true.
// Listeners sit on the document in the capture phase, so scrolling inside an inner
// container (scroll events do not bubble) counts as activity too.
export function useAutoLock({ active, timeout, onLock }) {
  const lastActivity = useRef(Date.now());
  const onLockRef = useRef(onLock);
  onLockRef.current = onLock;

  useEffect(() => {
    if (!active) return undefined;
    let timer = null;
    const restart = () => {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      if (timeout > 0) timer = setTimeout(() => onLockRef.current(), timeout);
    };
    const onActivity = () => {
      const now = Date.now();
      if (now - lastActivity.current <= ACTIVITY_GAP_MS) return;
      lastActivity.current = now;
      restart();
    };
    for (const name of ACTIVITY_EVENTS) document.addEventListener(name, onActivity, { capture: true, passive: true });
    restart();
    return () => {
      if (timer !== null) clearTimeout(timer);
      for (const name of ACTIVITY_EVENTS) document.removeEventListener(name, onActivity, { capture: true });
    };
  }, [active, timeout]);
}
