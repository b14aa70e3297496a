// The ids of the chats whose reply is streaming. The set keeps its identity when a mark changes
// nothing, so spinners and buttons redraw only when a chat starts or stops generating.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { registerUnsavedWork } from '../../shell/window/unsavedWork';
import { markGenerating as withMark } from './chatSessionModel';

export interface GeneratingSessions {
  generatingIds: ReadonlySet<string>;
  generatingCount: number;
  markGenerating(id: string, on: boolean): void;
  isGenerating(id: string | null | undefined): boolean;
}

export function useGeneratingSessions(): GeneratingSessions {
  const latest = useRef<ReadonlySet<string>>(new Set());
  const [generatingIds, setIds] = useState<ReadonlySet<string>>(latest.current);
  const markGenerating = useCallback((id: string, on: boolean) => {
    const next = withMark(latest.current, id, on);
    if (next === latest.current) return;
    latest.current = next;
    setIds(next);
  }, []);
  // A browser tab closed while a reply streams would lose the rest of it, so the tab asks first.
  useEffect(() => registerUnsavedWork({ unsavedLabel: () => (latest.current.size > 0 ? 'A chat reply that is still arriving' : null) }), []);
  // Reads the latest marks, also those made since the last render.
  const isGenerating = useCallback((id: string | null | undefined) => Boolean(id) && latest.current.has(id as string), []);
  return useMemo(() => ({ generatingIds, generatingCount: generatingIds.size, markGenerating, isGenerating }), [generatingIds, markGenerating, isGenerating]);
}
