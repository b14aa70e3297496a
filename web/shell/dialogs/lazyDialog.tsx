// A dialog in a script file of its own, loaded on its first opening; it stays mounted from then
// on, as it was before it had a file of its own (what was typed into it survives closing it).
// Until the file is in, an opening draws nothing. A file that cannot be loaded closes the dialog
// again (`onFailure`, by default the dialog's own `onClose`).
import { lazy, Suspense, useState, type ComponentType } from 'react';
import { LoadBoundary } from '../loading/LoadBoundary';

export interface LazyDialogProps {
  open: boolean;
  onClose(): void;
}

export function lazyDialog<P extends LazyDialogProps>(
  load: () => Promise<ComponentType<P>>,
  onFailure: (props: P) => void = (props) => props.onClose(),
): ComponentType<P> {
  const Loaded = lazy(() => load().then((component) => ({ default: component })));
  return function LazyDialog(props: P) {
    const [mounted, setMounted] = useState(props.open);
    if (props.open && !mounted) setMounted(true);
    if (!mounted && !props.open) return null;
    return (
      <LoadBoundary onFailure={() => onFailure(props)}>
        <Suspense fallback={null}>
          <Loaded {...props} />
        </Suspense>
      </LoadBoundary>
    );
  };
}
