// A module in a script file of its own, fetched on first use: `load` fetches it once (a failed
// fetch is tried again on the next call), `now` has it at once when it is in.
export interface ScriptFile<T> {
  load(): Promise<T>;
  now(): T | null;
}

export function scriptFile<T>(fetch: () => Promise<T>): ScriptFile<T> {
  let loaded: T | null = null;
  let loading: Promise<T> | null = null;
  return {
    load() {
      loading ??= fetch().then(
        (m) => (loaded = m),
        (e: unknown) => {
          loading = null;
          throw e;
        },
      );
      return loading;
    },
    now: () => loaded,
  };
}
