// The chat workspace, Settings, quick capture and the pack onboarding are script files of their
// own, fetched when first needed, so the first frame waits only for the frame and the Files
// workspace. The files come from the program's own assets, so a load takes milliseconds; until
// then a short loading line stands in, or nothing where a dialog is only opening.
import { lazy, Suspense, useState, type ComponentType } from 'react';
import { LoadBoundary } from '../shell/LoadBoundary';
import type { ChatWorkspaceProps } from '../chat/ChatWorkspace';
import type { QuickCaptureDialogProps } from '../files/quick/QuickCaptureDialog';
import type { MemoryPackOnboardingDialogProps } from '../packs/MemoryPackOnboardingDialog';
import type { SettingsDialogProps } from './settings/SettingsDialog';

const LoadedChat = lazy(() => import('../chat/ChatWorkspace').then((m) => ({ default: m.ChatWorkspace })));
const LoadedSettings = lazy(() => import('./settings/SettingsDialog').then((m) => ({ default: m.SettingsDialog })));

function LoadingLine({ text }: { text: string }) {
  return (
    <div className="qv-first-run" role="status">
      <p className="qv-muted">{text}</p>
    </div>
  );
}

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
      <button
        type="button"
        className="qv-modal-backdrop overlay-backdrop"
        aria-hidden="true"
        tabIndex={-1}
        onClick={props.onClose}
      />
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

interface DialogProps {
  open: boolean;
  onClose(): void;
}

// A dialog that is loaded on its first opening and stays mounted from then on, as it was before it
// had a file of its own (what was typed into it survives closing it). A failed load closes it
// again, as the guide does.
function lazyDialog<P extends DialogProps>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  const Loaded = lazy(() => load().then((component) => ({ default: component })));
  return function LazyDialog(props: P) {
    const [mounted, setMounted] = useState(props.open);
    if (props.open && !mounted) setMounted(true);
    if (!mounted) return null;
    return (
      <LoadBoundary onFailure={props.onClose}>
        <Suspense fallback={null}>
          <Loaded {...props} />
        </Suspense>
      </LoadBoundary>
    );
  };
}

export const LazyQuickCaptureDialog = lazyDialog<QuickCaptureDialogProps>(() =>
  import('../files/quick/QuickCaptureDialog').then((m) => m.QuickCaptureDialog),
);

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
