// Backspace and Delete typed into a text field edit the field and reach no other listener:
// no page-wide shortcut may act on them. Installed on the window in the capture phase,
// so it runs before every other listener; the key's own editing still happens.
const GUARDED_KEYS = new Set(['Backspace', 'Delete']);

export function isGuardedKeyEvent(event) {
  const target = event.target;
  if (!GUARDED_KEYS.has(event.key) || !target) return false;
  return target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.isContentEditable === true;
}

export function installKeyboardGuard(win = window) {
  const guard = (event) => {
    if (isGuardedKeyEvent(event)) event.stopImmediatePropagation();
  };
  win.addEventListener('keydown', guard, true);
  return () => win.removeEventListener('keydown', guard, true);
}
