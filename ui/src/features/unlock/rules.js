// Checks of the set-up and login forms; each answers a text key, or null when all is well.

export function setupProblem(password, confirmation) {
  if (password !== confirmation) return 'setup.passwordMismatch';
  if (password.length === 0) return 'setup.passwordEmpty';
  return null;
}

export function loginProblem(password) {
  return password === '' ? 'login.enterPassword' : null;
}

// Archived vaults are folders named "archive_<stamp>"; the screen shows the stamp.
export function spaceLabel(name) {
  return String(name).replace('archive_', '');
}
