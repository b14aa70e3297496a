// The one door the vault state's parts call the back end through. The caller may change between
// renders (tests hand in their own); every part reaches the newest one.
import { useCallback, useRef } from 'react';
import type { PageCaller, PageCommandArgs } from '../../shell/callCommand';

export type VaultRun = <T>(cmd: keyof PageCommandArgs, args?: Record<string, unknown>) => Promise<T>;

export function useVaultRun(call: PageCaller) {
  const callRef = useRef(call);
  callRef.current = call;
  // The reply's shape is named at each call; the name is checked against the commands there are.
  const run = useCallback<VaultRun>(
    <T>(cmd: keyof PageCommandArgs, args: Record<string, unknown> = {}) => callRef.current(cmd, args as PageCommandArgs[typeof cmd]) as Promise<T>,
    [],
  );
  return { run, callRef };
}
