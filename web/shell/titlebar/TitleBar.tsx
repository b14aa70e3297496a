import { lazy, Suspense, useCallback, useState, type MouseEvent } from 'react';
import { CircleHelp, LogOut, Settings } from 'lucide-react';
import { AppLogo } from '../AppLogo';
import { stripExtendedPathPrefix } from '../window/windowsPath';
import { currentPlatform, isShellPlatform, platformDrawsWindowControls, platformHasDragArea, type Platform } from '../window/platform';
import type { Theme } from '../theme/theme';
import type { WorkspaceMode } from '../window/workspaceMode';
import { windowCommand } from '../window/windowApi';
import { LoadBoundary } from '../loading/LoadBoundary';
import { chatInBuild } from '../settings/buildSettings';
import { usePersonBrowserTab } from '../hostDialogs/hostDialogs';
import { ThemeToggle } from './ThemeToggle';
import { WindowControls } from './WindowControls';
import { WorkspaceSwitch } from './WorkspaceSwitch';

const HelpManualModal = lazy(() => import('../guide/HelpManualModal').then((m) => ({ default: m.HelpManualModal })));

export interface TitleBarProps {
  saveFolderRoot: string | null;
  theme: Theme;
  onToggleTheme(): void;
  onOpenSettings(): void;
  onOpenAccountSettings(): void;
  authSignedIn: boolean;
  authLoading: boolean;
  /** False in a build without a sign-in service: the bar says so instead of offering to sign in. */
  signInAvailable?: boolean;
  onSignOut(): void;
  workspaceMode: WorkspaceMode;
  onWorkspaceModeChange(mode: WorkspaceMode): void;
}

const PLATFORM_CLASS: Record<Platform, string> = {
  macos: 'qv-titlebar-macos',
  linux: 'qv-titlebar-linux',
  windows: 'qv-titlebar-windows',
  unknown: '',
};

// What a press in the title bar uses as it is, rather than as the window's handle.
const TITLEBAR_CONTROLS = 'button, a, input, select, textarea, [role="dialog"], .qv-overlay';

// The vault is known by its folder's name; the whole path is the tooltip.
function folderName(path: string): string {
  const parts = path.split(/[\\/]+/).filter(Boolean);
  return parts.at(-1) ?? path;
}

function platformClass(): string {
  return isShellPlatform() ? PLATFORM_CLASS[currentPlatform()] : '';
}

export function TitleBar(props: TitleBarProps) {
  const [headerClass] = useState(() => ['qv-titlebar', platformClass()].filter(Boolean).join(' '));
  const [helpOpen, setHelpOpen] = useState(false);
  const closeHelp = useCallback(() => setHelpOpen(false), []);
  const inShell = isShellPlatform();
  const dragArea = inShell && platformHasDragArea();
  // A browser tab has its own minimise, maximise and close; the page's would do nothing there.
  const browserTab = usePersonBrowserTab();
  const windowControls = inShell && platformDrawsWindowControls() && !browserTab;
  const folder = props.saveFolderRoot ? stripExtendedPathPrefix(props.saveFolderRoot) : null;

  // The whole title bar is the window's handle, as a system title bar is: a press anywhere but
  // on one of its controls moves the window, and a double press toggles maximised.
  const onTitleBarMouseDown = (e: MouseEvent<HTMLElement>) => {
    if (e.button !== 0 || !(e.target instanceof Element) || e.target.closest(TITLEBAR_CONTROLS)) return;
    if (e.detail === 2) void windowCommand('toggle_maximize').catch(() => undefined);
    else if (e.detail === 1) void windowCommand('start_dragging').catch(() => undefined);
  };

  return (
    <header className={headerClass} data-qs-drag-region={dragArea ? 'true' : undefined} onMouseDown={dragArea ? onTitleBarMouseDown : undefined}>
      <div className="qv-titlebar-inner titlebar-row">
        <div className="qv-titlebar-brand titlebar-brand">
          <AppLogo />
          <div className="titlebar-brand-text">
            <div className="titlebar-product">Quillstack</div>
            {folder ? (
              <div className="titlebar-folder" title={folder}>
                {folderName(folder)}
              </div>
            ) : (
              <div className="titlebar-folder">No vault folder chosen yet</div>
            )}
          </div>
        </div>
        <div className="qv-titlebar-workspace">
          {/* A build without chat has one workspace, so nothing to switch to. */}
          {chatInBuild() ? (
            <WorkspaceSwitch
              workspaceMode={props.workspaceMode}
              authSignedIn={props.authSignedIn}
              onWorkspaceModeChange={props.onWorkspaceModeChange}
              onOpenAccountSettings={props.onOpenAccountSettings}
            />
          ) : null}
        </div>
        <div className="qv-titlebar-actions titlebar-actions">
          {helpOpen ? (
            <LoadBoundary onFailure={closeHelp}>
              <Suspense fallback={null}>
                <HelpManualModal open onClose={closeHelp} />
              </Suspense>
            </LoadBoundary>
          ) : null}
          <ThemeToggle theme={props.theme} onToggleTheme={props.onToggleTheme} />
          {props.signInAvailable === false ? (
            // As short as the sign button it stands for, so the bar keeps one row at 800 px; the
            // tooltip says the rest.
            <span className="titlebar-no-signin" title="This build has no sign-in service. Files, search and the built-in memory packs work without it.">
              No sign-in
            </span>
          ) : props.authLoading ? null : props.authSignedIn ? (
            <button
              type="button"
              className="qv-button titlebar-button"
              aria-label="Sign out of Quillstack account"
              title="Sign out (your files stay on this computer)"
              onClick={props.onSignOut}
            >
              <LogOut className="button-icon" aria-hidden="true" />
              <span className="titlebar-button-label">Sign out</span>
            </button>
          ) : (
            <button
              type="button"
              className="qv-button titlebar-button"
              aria-label="Sign in to use AI chat"
              title="Sign in to use AI chat (your files work without signing in)"
              onClick={props.onOpenAccountSettings}
            >
              Sign in
            </button>
          )}
          <button type="button" className="qv-button titlebar-button" aria-label="Open settings" title="Settings" onClick={props.onOpenSettings}>
            <Settings className="button-icon" aria-hidden="true" />
            <span className="titlebar-button-label">Settings</span>
          </button>
          <button type="button" className="qv-button titlebar-button" aria-label="Open user guide" title="User guide" onClick={() => setHelpOpen(true)}>
            <CircleHelp className="button-icon" aria-hidden="true" />
            <span className="titlebar-button-label">Help</span>
          </button>
          {windowControls ? <WindowControls /> : null}
        </div>
      </div>
    </header>
  );
}
