// The Files workspace, the chat workspace, Settings, quick capture and the pack onboarding are
// script files of their own, so the first frame waits only for the frame around them. The Files
// workspace is fetched as soon as that frame is painted, the others when first needed. The files
// come from the program's own assets, so a load takes milliseconds; until then the Files
// workspace's own loading state or a short loading line stands in, or nothing where a dialog is
// only opening.
import { forwardRef, lazy, Suspense, useEffect, useState } from 'react';
import { LoadBoundary } from '../shell/loading/LoadBoundary';
import { lazyDialog } from '../shell/dialogs/lazyDialog';
import type { ChatWorkspaceProps } from '../chat/workspace/ChatWorkspace';
import type { FilesWorkspaceHandle, FilesWorkspaceProps } from '../files/workspace/FilesWorkspace';
import { FirstRunLoading } from '../files/workspace/FirstRunLoading';
import type { QuickCaptureDialogProps } from '../files/quick/QuickCaptureDialog';
import type { MemoryPackOnboardingDialogProps } from '../packs/MemoryPackOnboardingDialog';
import type { SettingsDialogProps } from './settings/SettingsDialog';

const LoadedFiles = lazy(() => import('../files/workspace/FilesWorkspace').then((m) => ({ default: m.FilesWorkspace })));
const LoadedChat = lazy(() => import('../chat/workspace/ChatWorkspace').then((m) => ({ default: m.ChatWorkspace })));
const LoadedSettings = lazy(() => import('./settings/SettingsDialog').then((m) => ({ default: m.SettingsDialog })));

function LoadingLine({ text }: { text: string }) {
  return (
    <div className="qv-first-run" role="status">
      <p className="qv-muted">{text}</p>
    </div>
  );
}

// Until its script is in, the Files workspace's place shows its loading screen, as the workspace
// itself does while the shell has not said which vault is open; should the shell name the vault
// first, the workspace's area stays empty for the moment it takes the script to arrive.
function FilesWaiting({ vaultOpen }: { vaultOpen: boolean }) {
  if (vaultOpen) return <div className="qv-files-viewer qv-files-workspace" aria-busy="true" />;
  return (
    <div className="qv-files-viewer qv-files-first-run">
      <FirstRunLoading />
    </div>
  );
}

export const LazyFilesWorkspace = forwardRef<FilesWorkspaceHandle, FilesWorkspaceProps>(function LazyFilesWorkspace(props, ref) {
  const [fetching, setFetching] = useState(false);
  useEffect(() => (fetching ? undefined : afterNextPaint(() => setFetching(true))), [fetching]);
  const waiting = <FilesWaiting vaultOpen={Boolean(props.vault.saveFolderRoot)} />;
  if (!fetching) return waiting;
  return (
    <LoadBoundary failed={<LoadingLine text="The Files workspace could not be loaded. Restart Quillstack to try again." />}>
      <Suspense fallback={waiting}>
        <LoadedFiles {...props} ref={ref} />
      </Suspense>
    </LoadBoundary>
  );
});

// Nothing is loaded or drawn while `mounted` is false.
export function LazyChatWorkspace({ mounted, ...props }: ChatWorkspaceProps & { mounted: boolean }) {
  if (!mounted) return null;
  return (
    <LoadBoundary failed={<LoadingLine text="The chat could not be loaded. Restart Quillstack to try again." />}>
      <Suspense fallback={<LoadingLine text="Loading chat…" />}>
        <LoadedChat {...props} />
      </Suspense>
    </LoadBoundary>
  );
}

// Settings stays mounted once loaded, as it was before it had a file of its own; only an open
// dialog shows the loading state, which is not the dialog yet (it takes no focus and has no
// name). A failed load closes it again, as the guide does.
export function LazySettingsDialog({ mounted, ...props }: SettingsDialogProps & { mounted: boolean }) {
  if (!mounted) return null;
  const loading = props.open ? (
    <div className="qv-overlay layer-315 settings-overlay" aria-busy="true">
      <button type="button" className="qv-modal-backdrop overlay-backdrop" aria-hidden="true" tabIndex={-1} onClick={props.onClose} />
      <div className="qv-modal settings-panel">
        <LoadingLine text="Loading settings…" />
      </div>
    </div>
  ) : null;
  return (
    <LoadBoundary failed={null} onFailure={props.onClose}>
      <Suspense fallback={loading}>
        <LoadedSettings {...props} />
      </Suspense>
    </LoadBoundary>
  );
}

export const LazyQuickCaptureDialog = lazyDialog<QuickCaptureDialogProps>(() => import('../files/quick/QuickCaptureDialog').then((m) => m.QuickCaptureDialog));

export const LazyMemoryPackOnboardingDialog = lazyDialog<MemoryPackOnboardingDialogProps>(() =>
  import('../packs/MemoryPackOnboardingDialog').then((m) => m.MemoryPackOnboardingDialog),
);

// Runs `task` once the page has painted the frame it is drawing now and the browser has had a
// turn for input; the returned function cancels it.
export function afterNextPaint(task: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let frame: number | undefined;
  const later = () => {
    timer = setTimeout(task, 0);
  };
  if (typeof requestAnimationFrame === 'function') frame = requestAnimationFrame(later);
  else later();
  return () => {
    if (frame !== undefined && typeof cancelAnimationFrame === 'function') cancelAnimationFrame(frame);
    if (timer !== undefined) clearTimeout(timer);
  };
}
