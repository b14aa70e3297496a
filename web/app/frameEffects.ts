// The frame's page-wide effects: the advanced settings kept per user, signing out, the
// quick-capture chord, and in the desktop shell the link, quit and leave guards.
import { useCallback, useEffect, useRef, useState } from 'react';
import { failureText } from '../shell/auth/signInErrors';
import type { ToastTone } from '../shell/toastTone';
import type { WorkspaceMode } from '../shell/window/workspaceMode';
import { isDesktopShell } from '../shell/window/platform';
import { interceptLinkClicks } from '../shell/links/interceptLinkClicks';
import { quietTooltips } from '../shell/window/quietTooltips';
import { dialogsShowInPage } from '../shell/hostDialogs/hostDialogs';
import { askBeforeLeavingPage } from '../shell/window/unsavedWork';
import { confirmQuit } from './confirmQuit';
import { isQuickCaptureChord } from './quickCaptureKey';

const NOT_SEEN = Symbol('not seen');

/** Advanced settings are one user's choice: another user signing in starts without them. */
export function useAdvancedSettingsPerUser(authLoading: boolean, userId: string | null) {
  const [showAdvancedSettings, setShowAdvancedSettings] = useState(false);
  const lastSeenUser = useRef<string | null | typeof NOT_SEEN>(NOT_SEEN);
  useEffect(() => {
    if (authLoading) return;
    if (lastSeenUser.current === NOT_SEEN) {
      lastSeenUser.current = userId;
      return;
    }
    if (lastSeenUser.current !== userId) {
      lastSeenUser.current = userId;
      setShowAdvancedSettings(false);
    }
  }, [authLoading, userId]);
  return [showAdvancedSettings, setShowAdvancedSettings] as const;
}

/** Signing out keeps the files on screen: the Files workspace comes forward, without advanced settings. */
export function useSignOut(
  signOut: () => Promise<void>,
  setShowAdvancedSettings: (on: boolean) => void,
  setWorkspaceMode: (mode: WorkspaceMode) => void,
  showToast: (text?: string | null, tone?: ToastTone) => void,
) {
  return useCallback(async () => {
    try {
      await signOut();
    } catch (failure) {
      showToast(failureText(failure), 'error');
      return;
    }
    setShowAdvancedSettings(false);
    setWorkspaceMode('vault');
    showToast('Signed out. Your files are still available.', 'success');
  }, [signOut, setShowAdvancedSettings, setWorkspaceMode, showToast]);
}

export function useQuickCaptureChord(onChord: () => void): void {
  useEffect(() => {
    const onKeyDown = (e: KeyboardEvent) => {
      if (!isQuickCaptureChord(e)) return;
      e.preventDefault();
      onChord();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [onChord]);
}

/** Tooltips go with the press that used their element (both hosts). */
export function useQuietTooltips(): void {
  useEffect(() => quietTooltips(document), []);
}

export function useDesktopPageGuards(): void {
  useEffect(() => {
    if (!isDesktopShell()) return;
    const stopLinks = interceptLinkClicks(document);
    const stopQuit = confirmQuit();
    // A browser tab closes or reloads without a close request; the browser asks instead.
    let stopLeaving: (() => void) | undefined;
    let unmounted = false;
    void dialogsShowInPage().then((tab) => {
      if (tab && !unmounted) stopLeaving = askBeforeLeavingPage();
    });
    return () => {
      unmounted = true;
      stopLinks();
      stopQuit();
      stopLeaving?.();
    };
  }, []);
}
