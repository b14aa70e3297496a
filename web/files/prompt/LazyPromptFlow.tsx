// The prompt builder's dialogs and compiler are a script file of their own, fetched on the first
// press of "Create prompt"; from then on the flow stays mounted, as it was before. A file that
// cannot be loaded ends that press with a message, as a failed reading of the notes does.
import { lazy, Suspense, useState } from 'react';
import { LoadBoundary } from '../../shell/loading/LoadBoundary';
import type { PromptFlowProps } from './PromptFlow';

const LoadedPromptFlow = lazy(() => import('./PromptFlow').then((m) => ({ default: m.PromptFlow })));

export const PROMPT_FLOW_LOAD_FAILED = 'The prompt builder could not be loaded. Restart Quillstack to try again.';

export function LazyPromptFlow(props: PromptFlowProps) {
  const [mounted, setMounted] = useState(props.request !== null);
  if (props.request !== null && !mounted) setMounted(true);
  if (!mounted) return null;
  const failed = () => {
    props.onError(PROMPT_FLOW_LOAD_FAILED);
    props.onDone();
  };
  return (
    <LoadBoundary onFailure={failed}>
      <Suspense fallback={null}>
        <LoadedPromptFlow {...props} />
      </Suspense>
    </LoadBoundary>
  );
}
