import { useSelect } from './selectContext.js';

// The floating list of options, shown while the Select is open.
export function SelectContent({ children, label }) {
  const { open } = useSelect();
  if (!open) return null;
  return (
    <div role="listbox" aria-label={label} className="absolute z-10 mt-1 max-h-64 w-full overflow-y-auto rounded-xl border border-gray-200 bg-white py-1 shadow-lg">
      {children}
    </div>
  );
}
