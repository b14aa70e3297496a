// Which workspace the frame shows, Files or Chat. The mode saved by the last run is taken once
// the sign-in state has settled, since the chat is offered to the signed-in only; a later sign-in
// or sign-out moves the mode again when it no longer fits.
import { useCallback, useEffect, useRef, useState } from 'react';
import { normalizeWorkspaceMode, readWorkspaceMode, writeWorkspaceMode, type WorkspaceMode } from '../shell/window/workspaceMode';

export interface WorkspaceModeState {
  workspaceMode: WorkspaceMode;
  /** Shows the mode the sign-in state allows and saves it for the next run. */
  setWorkspaceMode(mode: WorkspaceMode): void;
}

export function useWorkspaceMode(authLoading: boolean, signedIn: boolean): WorkspaceModeState {
  const [workspaceMode, setMode] = useState<WorkspaceMode>('vault');
  const savedModeAtStart = useRef<WorkspaceMode | null>(null);
  if (savedModeAtStart.current === null) savedModeAtStart.current = readWorkspaceMode();
  const modeRef = useRef<WorkspaceMode>('vault');
  const signedInRef = useRef(signedIn);
  signedInRef.current = signedIn;
  const settledSignedIn = useRef<boolean | null>(null);

  const showMode = useCallback((mode: WorkspaceMode) => {
    modeRef.current = mode;
    setMode(mode);
  }, []);

  const setWorkspaceMode = useCallback(
    (mode: WorkspaceMode) => {
      const next = normalizeWorkspaceMode(mode, signedInRef.current);
      showMode(next);
      writeWorkspaceMode(next);
    },
    [showMode],
  );

  useEffect(() => {
    if (authLoading) return;
    if (settledSignedIn.current === null) {
      settledSignedIn.current = signedIn;
      const saved = savedModeAtStart.current ?? 'vault';
      const next = normalizeWorkspaceMode(saved, signedIn);
      showMode(next);
      if (next !== saved) writeWorkspaceMode(next);
      return;
    }
    if (settledSignedIn.current === signedIn) return;
    settledSignedIn.current = signedIn;
    const next = normalizeWorkspaceMode(modeRef.current, signedIn);
    if (next !== modeRef.current) {
      showMode(next);
      writeWorkspaceMode(next);
    }
  }, [authLoading, signedIn, showMode]);

  return { workspaceMode, setWorkspaceMode };
}
