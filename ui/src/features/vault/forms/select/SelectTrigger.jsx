import { ChevronDownIcon } from '@heroicons/react/24/outline';
import { useSelect } from './selectContext.js';

// The button that opens and closes the list; its SelectValue child shows the choice.
export function SelectTrigger({ id, children, className = '', ...aria }) {
  const { open, toggle } = useSelect();
  return (
    <button
      id={id}
      type="button"
      onClick={toggle}
      aria-haspopup="listbox"
      aria-expanded={open}
      className={`flex w-full items-center justify-between gap-2 rounded-xl border border-gray-300 bg-white px-4 py-2.5 text-left text-gray-900 focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200 ${className}`}
      {...aria}
    >
      <span className="min-w-0 flex-1 truncate">{children}</span>
      <ChevronDownIcon className={`h-4 w-4 shrink-0 text-gray-400 transition-transform ${open ? 'rotate-180' : ''}`} aria-hidden="true" />
    </button>
  );
}
