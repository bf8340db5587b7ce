import { Children, cloneElement, isValidElement, useEffect, useState } from 'react';

// Keeps the selected value, but the selection always returns to `defaultValue`: a click
// that the owner does not turn into a new `defaultValue` is undone after the next render.
export function Tabs({ defaultValue, className, onChange, children }) {
  const [value, setSelected] = useState(defaultValue);

  useEffect(() => {
    if (value !== defaultValue) setSelected(defaultValue);
  });

  const setValue = (next) => {
    setSelected(next);
    onChange?.(next);
  };

  return (
    <div className={className}>
      {Children.map(children, (child) => (isValidElement(child) ? cloneElement(child, { value, setValue }) : child))}
    </div>
  );
}
