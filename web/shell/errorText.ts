// The text of a failed call as the user reads it: the command channel rejects with the back end's
// message as a string, the page's own code throws errors.
/** A failed call's text: a string as it is, an error's message, another object's text message. */
export function errorMessageText(err: unknown): string {
  if (typeof err === 'string') return err;
  if (err instanceof Error) return err.message;
  if (err && typeof err === 'object' && typeof (err as { message?: unknown }).message === 'string') {
    return (err as { message: string }).message;
  }
  return String(err);
}
