// The one call a note dialog makes on save: its running flag, and its failure shown in the form.
import { useCallback, useState } from 'react';
import { errorMessageText } from '../../shell/errorText';
import { systemErrorText } from '../vault/systemErrorText';

export function useSavingCall() {
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const reset = useCallback(() => {
    setError(null);
    setSaving(false);
  }, []);
  const run = useCallback(async <T>(call: () => Promise<T>, done: (value: T) => void) => {
    setSaving(true);
    try {
      done(await call());
    } catch (e) {
      setError(systemErrorText(errorMessageText(e)));
    } finally {
      setSaving(false);
    }
  }, []);
  return { error, setError, saving, reset, run };
}
