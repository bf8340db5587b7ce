import { useSelect } from './selectContext.js';

// The trigger's text: its own children, else the chosen option's label, else the
// placeholder in grey.
export function SelectValue({ children, placeholder }) {
  const { value, options } = useSelect();
  if (children) return children;
  const chosen = options.find((option) => option.value === value);
  if (chosen) return chosen.label;
  return <span className="text-gray-400">{placeholder}</span>;
}
