import type { ReactNode } from 'react';
import { UpdaterContext } from './UpdaterContext';
import { useUpdaterState } from './useUpdaterState';

export function UpdaterProvider({ children }: { children: ReactNode }) {
  const value = useUpdaterState();
  return <UpdaterContext.Provider value={value}>{children}</UpdaterContext.Provider>;
}
