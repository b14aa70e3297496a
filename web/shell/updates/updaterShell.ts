// The shell's update, process and application plugins, as the update flow calls them.
import { invoke } from '../ipc';
import { isDesktopShell, currentPlatform, platformHasUpdater } from '../platform';
import { openShellChannel } from '../shellChannel';
import type { DownloadEvent, UpdateRecord, UpdaterDeps } from './updaterMachine';
import {
  clearDismissedUpdateVersion,
  readDismissedUpdateVersion,
  storeDismissedUpdateVersion,
} from './dismissedUpdateVersion';

export function isUpdaterAvailable(): boolean {
  return isDesktopShell() && platformHasUpdater(currentPlatform());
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
