// The shell's update, process and application plugins, as the update flow calls them.
import { invoke } from '../ipc';
import { isDesktopShell, currentPlatform, platformHasUpdater } from '../window/platform';
import { openShellChannel } from '../shellChannel';
import type { DownloadEvent, UpdateRecord, UpdaterDeps } from './updaterMachine';
import { clearDismissedUpdateVersion, readDismissedUpdateVersion, storeDismissedUpdateVersion } from './dismissedUpdateVersion';

// The build's update server, set from the program's own (see the README's build settings); a
// build without one has nothing to ask, so it never checks and says so.
export function updateServerInBuild(): boolean {
  return (import.meta.env.VITE_UPDATE_SERVER ?? '').trim() !== '';
}

/** The page runs where this program updates itself, whether or not the build can. */
export function updatesBelongHere(): boolean {
  return isDesktopShell() && platformHasUpdater(currentPlatform());
}

export function isUpdaterAvailable(): boolean {
  return updatesBelongHere() && updateServerInBuild();
}

export async function fetchAvailableUpdate(): Promise<UpdateRecord | null> {
  const record = await invoke<UpdateRecord | null>('plugin:updater|check', {});
  return record ?? null;
}

export function readInstalledVersion(): Promise<string> {
  return invoke<string>('plugin:app|version', {});
}

async function downloadAndInstall(update: UpdateRecord, onEvent: (event: DownloadEvent) => void): Promise<void> {
  const channel = await openShellChannel<DownloadEvent>(onEvent);
  try {
    await invoke('plugin:updater|download_and_install', { rid: update.rid, onEvent: channel.id });
  } finally {
    channel.close();
  }
}

export const shellUpdaterDeps: UpdaterDeps = {
  isAvailable: isUpdaterAvailable,
  fetchAvailableUpdate,
  downloadAndInstall,
  restart: async () => {
    await invoke('plugin:process|restart', {});
  },
  readDismissedVersion: readDismissedUpdateVersion,
  storeDismissedVersion: storeDismissedUpdateVersion,
  clearDismissedVersion: clearDismissedUpdateVersion,
  now: () => Date.now(),
};
