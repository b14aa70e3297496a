import type { ReactNode } from 'react';
import { UpdaterContext } from '../../shell/updates/UpdaterContext';
import { useUpdaterState } from '../../shell/updates/useUpdaterState';

export function UpdaterProvider({ children }: { children: ReactNode }) {
  const value = useUpdaterState();
  return <UpdaterContext.Provider value={value}>{children}</UpdaterContext.Provider>;
}
