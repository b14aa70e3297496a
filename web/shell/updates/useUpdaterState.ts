import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { UpdaterMachine } from './updaterMachine';
import { isUpdaterAvailable, readInstalledVersion, shellUpdaterDeps, updatesBelongHere } from './updaterShell';
import type { UpdaterValue } from './UpdaterContext';

export function useUpdaterState(): UpdaterValue {
  const [machine] = useState(() => new UpdaterMachine(shellUpdaterDeps));
  const state = useSyncExternalStore(
    (listener) => machine.subscribe(listener),
    () => machine.state,
  );
  const [installedVersion, setInstalledVersion] = useState<string | null>(null);
  const available = isUpdaterAvailable();
  const notInBuild = !available && updatesBelongHere();

  useEffect(() => {
    if (!isUpdaterAvailable()) return;
    let cancelled = false;
    readInstalledVersion().then(
      (version) => {
        if (!cancelled) setInstalledVersion(version);
      },
      () => undefined,
    );
    return () => {
      cancelled = true;
    };
  }, []);

  useEffect(() => machine.scheduleAutomaticCheck(), [machine]);

  return useMemo(
    () => ({
      available,
      notInBuild,
      installedVersion,
      state,
      checkForUpdates: () => machine.check(true),
      dismissAvailableUpdate: () => machine.dismiss(),
      installAvailableUpdate: () => machine.install(),
      clearUpdateError: () => machine.clearError(),
    }),
    [available, notInBuild, installedVersion, state, machine],
  );
}
