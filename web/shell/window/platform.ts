// Where the page runs: inside the desktop shell or not, and for which platform the front end
// was built. Everything that needs the shell asks here first.
import { hasDesktopWindowBridge, hasShellBridge } from '../ipc';

export type Platform = 'windows' | 'macos' | 'linux' | 'unknown';

// Fixed at build time: this front end is built for the Linux desktop shell.
const BUILD_PLATFORM: Platform = 'linux';

export function isDesktopShell(): boolean {
  if (typeof window === 'undefined') return false;
  return hasShellBridge();
}

/** True in the desktop window itself, not the loopback host's page in a browser. */
export function isDesktopWindow(): boolean {
  if (typeof window === 'undefined') return false;
  return hasDesktopWindowBridge();
}

export function currentPlatform(): Platform {
  return BUILD_PLATFORM;
}

export function isShellPlatform(platform: Platform = currentPlatform()): boolean {
  return isDesktopShell() && platform !== 'unknown';
}

export function isWindowsPlatform(platform: Platform = currentPlatform()): boolean {
  return platform === 'windows';
}

export function isMacPlatform(platform: Platform = currentPlatform()): boolean {
  return platform === 'macos';
}

export function isLinuxPlatform(platform: Platform = currentPlatform()): boolean {
  return platform === 'linux';
}

// A frameless Linux window has no system decorations at all, so it gets the page's own window
// buttons like Windows does; without them it could not be minimised or closed.
export function platformDrawsWindowControls(platform: Platform = currentPlatform()): boolean {
  return platform === 'windows' || platform === 'linux';
}

// The page's drag area is the only way to move a frameless window on Linux as well.
export function platformHasDragArea(platform: Platform = currentPlatform()): boolean {
  return platform === 'windows' || platform === 'macos' || platform === 'linux';
}

// On Linux the updater replaces the executable and restarts, so it is offered there too.
export function platformHasUpdater(platform: Platform = currentPlatform()): boolean {
  return platform === 'windows' || platform === 'linux';
}
