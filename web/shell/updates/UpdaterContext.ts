import { createContext } from 'react';
import type { UpdaterState } from './updaterMachine';

export interface UpdaterValue {
  available: boolean;
  /** Inside the desktop shell, but the build names no update server. */
  notInBuild: boolean;
  installedVersion: string | null;
  state: UpdaterState;
  checkForUpdates(): Promise<boolean>;
  dismissAvailableUpdate(): void;
  installAvailableUpdate(): Promise<void>;
  clearUpdateError(): void;
}

export const UpdaterContext = createContext<UpdaterValue | null>(null);
