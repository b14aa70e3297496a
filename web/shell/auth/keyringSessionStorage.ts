// Where the sign-in client keeps its session record. Inside the desktop shell the record goes to
// the desktop keyring through the shell's keyring plugin, so no token lies in web storage in
// the clear; where no keyring answers, web storage is the fallback. Values are never logged.
import { invoke } from '../ipc';

export interface AsyncItemStorage {
  getItem(key: string): Promise<string | null>;
  setItem(key: string, value: string): Promise<void>;
  removeItem(key: string): Promise<void>;
}

export type InvokeFn = <T>(cmd: string, args: Record<string, unknown>) => Promise<T>;

const KEYRING_SERVICE = 'com.corvanelle.quillstack';

export function createKeyringSessionStorage(call: InvokeFn, fallback: Storage): AsyncItemStorage {
  return {
    async getItem(key) {
      try {
        const value = await call<string | null>('plugin:keyring|get', { service: KEYRING_SERVICE, key });
        if (value !== null && value !== undefined) return value;
      } catch {
        /* no keyring: the record, if any, is in web storage */
      }
      return fallback.getItem(key);
    },
    async setItem(key, value) {
      try {
        await call('plugin:keyring|set', { service: KEYRING_SERVICE, key, value });
        // A copy left from a run without a keyring would keep a token in the clear.
        fallback.removeItem(key);
      } catch {
        fallback.setItem(key, value);
      }
    },
    async removeItem(key) {
      try {
        await call('plugin:keyring|delete', { service: KEYRING_SERVICE, key });
      } catch {
        /* nothing in a keyring that does not answer */
      }
      fallback.removeItem(key);
    },
  };
}

export function shellKeyringSessionStorage(): AsyncItemStorage {
  return createKeyringSessionStorage(invoke, window.localStorage);
}
