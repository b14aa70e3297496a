// How a refused sign-in reaches the user: a network failure gets one plain sentence, every
// other refusal keeps the service's own message.

const NETWORK_MARKERS = ['failed to fetch', 'networkerror', 'load failed'];

export const UNREACHABLE_MESSAGE =
  'Could not reach sign-in servers. Check your internet connection. ' +
  'An installed program must be built with VITE_SUPABASE_URL and VITE_SUPABASE_ANON_KEY in its build settings.';

export const NOT_CONFIGURED_SIGN_IN_MESSAGE =
  'Supabase is not configured. Set SUPABASE_URL and SUPABASE_ANON_KEY in the build settings and build again.';

export function signInFailure(error: { message?: string } | Error): Error {
  const message = error.message ?? '';
  const lower = message.toLowerCase();
  if (NETWORK_MARKERS.some((marker) => lower.includes(marker))) return new Error(UNREACHABLE_MESSAGE);
  return error instanceof Error ? error : Object.assign(new Error(message), error);
}

/** The text shown for a failure: its message when it is an error object, else its text form. */
export function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}
