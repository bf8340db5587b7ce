import { joinClasses } from '../utils/joinClasses.js';

export function TabTrigger({ tabValue, className, value, setValue, children }) {
  const active = value === tabValue;
  return (
    <button
      type="button"
      role="tab"
      aria-selected={active}
      onClick={() => setValue?.(tabValue)}
      className={joinClasses(
        'flex items-center gap-2 px-4 py-2 text-sm font-medium transition-colors',
        active ? 'text-blue-600 border-b-2 border-blue-500' : 'text-gray-500 hover:text-gray-800',
        className,
      )}
    >
      {children}
    </button>
  );
}
