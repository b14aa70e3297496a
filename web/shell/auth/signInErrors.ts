// How a refused sign-in reaches the user: a network failure gets one plain sentence, every
// other refusal keeps the service's own message.

const NETWORK_MARKERS = ['failed to fetch', 'networkerror', 'load failed'];

// The window speaks to a user; the build settings behind these are named in the README.
export const UNREACHABLE_MESSAGE = 'Could not reach sign-in servers. Check your internet connection.';

// The sign-in service's words for a wrong email or password, and the user's words for them.
const WRONG_CREDENTIALS = 'invalid login credentials';
export const WRONG_CREDENTIALS_MESSAGE = 'That email and password do not match an account. Check both and try again.';

export const NOT_CONFIGURED_SIGN_IN_MESSAGE = 'Sign-in is not available in this build.';

export function signInFailure(error: { message?: string } | Error): Error {
  const message = error.message ?? '';
  const lower = message.toLowerCase();
  if (NETWORK_MARKERS.some((marker) => lower.includes(marker))) return new Error(UNREACHABLE_MESSAGE);
  if (lower.trim() === WRONG_CREDENTIALS) return new Error(WRONG_CREDENTIALS_MESSAGE);
  return error instanceof Error ? error : Object.assign(new Error(message), error);
}

/** The text shown for a failure: its message when it is an error object, else its text form. */
export function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}
