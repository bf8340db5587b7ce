// Failure forms shared by the methods of the command layer.

export const NOT_LOGGED_IN = '未登录';

// Host failures reject with the error string itself; page failures carry a message.
export function errorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string') return error.message;
  return error === undefined || error === null ? '' : String(error);
}

// Resolves to the call's result, or to {success: false, message} after logging the failure.
export async function wrapped(prefix, fallback, call) {
  try {
    return await call();
  } catch (e) {
    console.error(prefix, e);
    return { success: false, message: errorText(e) || fallback || '' };
  }
}

// Resolves to the call's result, or to a neutral value after logging the failure.
export async function withDefault(prefix, value, call, { quietWhenLoggedOut = false } = {}) {
  try {
    return await call();
  } catch (e) {
    if (!(quietWhenLoggedOut && errorText(e) === NOT_LOGGED_IN)) console.error(prefix, e);
    return typeof value === 'function' ? value() : value;
  }
}

// Logs the failure and throws the same error again, so the screen decides what to show.
export async function rethrown(prefix, call) {
  try {
    return await call();
  } catch (e) {
    console.error(prefix, e);
    throw e;
  }
}
