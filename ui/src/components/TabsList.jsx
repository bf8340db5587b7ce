import { Children, cloneElement, isValidElement } from 'react';
import { joinClasses } from '../utils/joinClasses.js';

const VARIANTS = {
  default: 'bg-gray-100 p-1 rounded-lg',
  button: '',
  line: 'border-b border-gray-200',
};

export function TabsList({ variant = 'default', className, value, setValue, children }) {
  return (
    <div role="tablist" className={joinClasses('flex items-center shrink-0', VARIANTS[variant], className)}>
      {Children.map(children, (child) => (isValidElement(child) ? cloneElement(child, { value, setValue }) : child))}
    </div>
  );
}
