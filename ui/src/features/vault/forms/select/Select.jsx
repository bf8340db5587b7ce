import { Children, isValidElement, useEffect, useRef, useState } from 'react';
import { SelectContext } from './selectContext.js';
import { SelectContent } from './SelectContent.jsx';
import { SelectItem } from './SelectItem.jsx';

// The options of a Select: the SelectItem children of its SelectContent, in order.
function optionsOf(children) {
  const options = [];
  Children.forEach(children, (child) => {
    if (!isValidElement(child) || child.type !== SelectContent) return;
    Children.forEach(child.props.children, (item) => {
      if (isValidElement(item) && item.type === SelectItem) options.push({ value: item.props.value, label: item.props.children });
    });
  });
  return options;
}

// A drop-down choice: one SelectTrigger and one SelectContent with SelectItem options. It
// follows later changes of `value`, and closes when a mouse-down lands outside it.
export function Select({ value, defaultValue, onValueChange, children, className = 'relative' }) {
  const [chosen, setChosen] = useState(value ?? defaultValue ?? '');
  const [open, setOpen] = useState(false);
  const root = useRef(null);

  useEffect(() => {
    if (value !== undefined) setChosen(value);
  }, [value]);

  useEffect(() => {
    if (!open) return undefined;
    const closeOutside = (e) => {
      if (root.current && !root.current.contains(e.target)) setOpen(false);
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [open]);

  const shared = {
    value: chosen,
    options: optionsOf(children),
    open,
    toggle: () => setOpen((o) => !o),
    choose: (next) => {
      setChosen(next);
      setOpen(false);
      onValueChange?.(next);
    },
  };

  return (
    <SelectContext.Provider value={shared}>
      <div ref={root} className={className}>
        {children}
      </div>
    </SelectContext.Provider>
  );
}
