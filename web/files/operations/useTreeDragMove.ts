// Drag-move of tree rows with the pointer: a row dragged past a small distance shows its drop
// target inside the sidebar's box, and a release there moves the entry into that folder.
import { useCallback, useRef, useState, type PointerEvent as ReactPointerEvent, type RefObject } from 'react';
import type { VaultEntry } from '../vault/vaultTypes';
import { autoScrollStep, dragHasStarted, dropTargetAt, insideBox, type Point } from './dropTarget';
import { moveEntryInto } from './followMove';
import type { FilesOperationsHost } from './operationsHost';

interface DragGesture {
  entry: VaultEntry;
  start: Point;
  moved: boolean;
}

export function useTreeDragMove(hostRef: RefObject<FilesOperationsHost>, vaultRoot: string | null) {
  const vaultRef = useRef(vaultRoot);
  vaultRef.current = vaultRoot;
  const [draggedPath, setDraggedPath] = useState<string | null>(null);
  const [dropTarget, setDropTarget] = useState<string | null>(null);

  const gesture = useRef<DragGesture | null>(null);
  const swallowClick = useRef(false);

  // A row held near the top or the bottom of the tree's visible part scrolls the sidebar, so that a
  // folder out of sight can be reached; the frames run while the drag lasts.
  const pointer = useRef<Point | null>(null);
  const scrollFrame = useRef<number | null>(null);
  const scrollWhileNearEdge = useCallback(() => {
    scrollFrame.current = null;
    const box = hostRef.current.sidebar.current;
    const p = pointer.current;
    if (!box || !p || !gesture.current?.moved) return;
    const shown = box.getBoundingClientRect();
    const fixed = box.querySelector('.qv-sidebar-fixed')?.getBoundingClientRect();
    const step = autoScrollStep(fixed ? fixed.bottom : shown.top, shown.bottom, p.y);
    if (step !== 0) {
      box.scrollTop += step;
      setDropTarget(dropTargetAt(box, p));
    }
    scrollFrame.current = requestAnimationFrame(scrollWhileNearEdge);
  }, [hostRef]);

  const rowPointerDown = useCallback((e: ReactPointerEvent, entry: VaultEntry) => {
    if (e.button !== 0) return;
    swallowClick.current = false;
    gesture.current = { entry, start: { x: e.clientX, y: e.clientY }, moved: false };
    const sidebarBox = () => hostRef.current.sidebar.current;
    const onMove = (m: PointerEvent) => {
      const g = gesture.current;
      if (!g) return;
      const p = { x: m.clientX, y: m.clientY };
      if (!g.moved && !dragHasStarted(g.start, p)) return;
      if (!g.moved) {
        g.moved = true;
        swallowClick.current = true;
        setDraggedPath(g.entry.relativePath);
      }
      pointer.current = p;
      if (scrollFrame.current === null && typeof requestAnimationFrame === 'function') scrollFrame.current = requestAnimationFrame(scrollWhileNearEdge);
      setDropTarget(insideBox(sidebarBox(), p) ? dropTargetAt(sidebarBox(), p) : null);
    };
    const finish = (up: PointerEvent) => {
      document.removeEventListener('pointermove', onMove);
      document.removeEventListener('pointerup', finish);
      document.removeEventListener('pointercancel', finish);
      const g = gesture.current;
      gesture.current = null;
      pointer.current = null;
      if (scrollFrame.current !== null) cancelAnimationFrame(scrollFrame.current);
      scrollFrame.current = null;
      // Only the click this release produces is swallowed, not a later one.
      setTimeout(() => (swallowClick.current = false), 0);
      setDraggedPath(null);
      setDropTarget(null);
      const p = { x: up.clientX, y: up.clientY };
      const root = vaultRef.current;
      if (!g || !g.moved || !root || !insideBox(sidebarBox(), p)) return;
      void moveEntryInto(hostRef.current, root, g.entry, dropTargetAt(sidebarBox(), p));
    };
    document.addEventListener('pointermove', onMove);
    document.addEventListener('pointerup', finish);
    document.addEventListener('pointercancel', finish);
    // The move reads only refs and the host.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  /** For the row's click handler: true when this click ends a drag and must be ignored. */
  const clickEndsDrag = useCallback(() => {
    const swallow = swallowClick.current;
    swallowClick.current = false;
    return swallow;
  }, []);

  return { rowPointerDown, clickEndsDrag, draggedPath, dropTarget };
}
