import { useSelect } from './selectContext.js';

// One option; highlighted while it is the chosen value.
export function SelectItem({ value, children }) {
  const { value: chosen, choose } = useSelect();
  const selected = chosen === value;
  return (
    <div
      role="option"
      aria-selected={selected}
      tabIndex={-1}
      onClick={() => choose(value)}
      onKeyDown={(e) => {
        if (e.key === 'Enter' || e.key === ' ') {
          e.preventDefault();
          choose(value);
        }
      }}
      className={`flex cursor-pointer items-center gap-2 px-4 py-2 text-sm ${selected ? 'bg-blue-50 text-blue-700' : 'text-gray-700 hover:bg-gray-50'}`}
    >
      {children}
    </div>
  );
}
