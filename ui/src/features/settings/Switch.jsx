import { joinClasses } from '../../utils/joinClasses.js';

// An on/off switch; `small` is the size of the generator options.
export function Switch({ checked, onToggle, labelledBy, describedBy, label, small = false }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked === true}
      aria-labelledby={labelledBy}
      aria-describedby={describedBy}
      aria-label={label}
      onClick={onToggle}
      className={joinClasses(
        'relative inline-flex shrink-0 items-center rounded-full transition-colors focus:outline-none focus:ring-2 focus:ring-blue-300',
        small ? 'h-5 w-9' : 'h-6 w-11',
        checked ? 'bg-blue-600' : 'bg-gray-300',
      )}
    >
      <span
        aria-hidden="true"
        className={joinClasses(
          'inline-block transform rounded-full bg-white shadow transition-transform',
          small ? 'h-4 w-4' : 'h-5 w-5',
          checked ? (small ? 'translate-x-4' : 'translate-x-5') : 'translate-x-0.5',
        )}
      />
    </button>
  );
}
