// The truthy values joined with single spaces.
export function joinClasses(...values) {
  return values.filter(Boolean).join(' ');
}
