// Decisions of the application root that do not depend on React.

// Only a vault that the host reports as set up leads to the login screen.
export function firstScreen(status) {
  return status?.success === true && status?.isInitialized === true ? 'login' : 'setup';
}

// Each entry's kind is its "dataType", else its "type", else "password".
export function normaliseEntries(list) {
  return list.map((entry) => ({ ...entry, type: entry.dataType || entry.type || 'password' }));
}

// Forms hand over `type`; the host stores the kind as `dataType`.
export function withDataType(entry) {
  return { ...entry, dataType: entry.type || 'password' };
}
