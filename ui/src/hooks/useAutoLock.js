import { useEffect, useRef } from 'react';
import { dialogOpen } from '../framework/index.js';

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

// How long the page must stay hidden before that counts as minimised: a page being unloaded
// turns hidden too, and its timers never fire.
export const HIDDEN_LOCK_DELAY_MS = 250;

// Locks when the window is minimised (the page turns hidden and stays so) or loses the focus,
// each while its stored switch is on. A blur while one of the page's own native dialogs is
// open is the dialog taking the focus, not the user leaving, and does not lock.
export function useWindowLock({ active, onMinimize, onBlur, onLock, isDialogOpen = dialogOpen }) {
  const onLockRef = useRef(onLock);
  onLockRef.current = onLock;
  const isDialogOpenRef = useRef(isDialogOpen);
  isDialogOpenRef.current = isDialogOpen;

  useEffect(() => {
    if (!active || (!onMinimize && !onBlur)) return undefined;
    let hiddenTimer = null;
    const onVisibility = () => {
      if (!onMinimize || document.visibilityState !== 'hidden' || hiddenTimer !== null) return;
      hiddenTimer = setTimeout(() => {
        hiddenTimer = null;
        if (document.visibilityState === 'hidden') onLockRef.current();
      }, HIDDEN_LOCK_DELAY_MS);
    };
    const onWindowBlur = () => {
      if (onBlur && !isDialogOpenRef.current()) onLockRef.current();
    };
    document.addEventListener('visibilitychange', onVisibility);
    window.addEventListener('blur', onWindowBlur);
    return () => {
      if (hiddenTimer !== null) clearTimeout(hiddenTimer);
      document.removeEventListener('visibilitychange', onVisibility);
      window.removeEventListener('blur', onWindowBlur);
    };
  }, [active, onMinimize, onBlur]);
}
