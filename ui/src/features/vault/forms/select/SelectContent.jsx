import { useLayoutEffect, useRef } from 'react';
import { useSelect } from './selectContext.js';

// The floating list of options, shown while the Select is open. It opens in view: a list
// below the fold of a scrolling form scrolls the form just enough to show it whole.
export function SelectContent({ children, label }) {
  const { open } = useSelect();
  const list = useRef(null);
  useLayoutEffect(() => {
    if (open) list.current?.scrollIntoView?.({ block: 'nearest' });
  }, [open]);
  if (!open) return null;
  return (
    <div ref={list} role="listbox" aria-label={label} className="absolute z-10 mt-1 max-h-64 w-full overflow-y-auto rounded-xl border border-gray-200 bg-white py-1 shadow-lg">
      {children}
    </div>
  );
}
