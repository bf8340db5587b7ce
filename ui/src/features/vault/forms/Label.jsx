// A field label of the entry forms.
export function Label({ htmlFor, id, children }) {
  return (
    <label htmlFor={htmlFor} id={id} className="mb-1.5 block text-sm font-medium text-gray-700">
      {children}
    </label>
  );
}
