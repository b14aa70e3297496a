// The tree's rows. A search in a large vault opens most folders at once, so a long tree draws
// only the rows near the sidebar's viewport and stands in for the rest with padding of their
// height; short trees are drawn whole, so every row stays in the page for find. The tree is one
// stop for Tab: the arrow keys move between its rows and fold its folders, Enter opens a row, the
// menu key or Shift+F10 opens the row's menu, F2 renames it and Delete deletes it.
import {
  memo,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type MouseEvent,
  type PointerEvent,
  type RefObject,
} from 'react';
import { ChevronDown, ChevronRight, Folder } from 'lucide-react';
import { FileTreeIcon } from './FileTreeIcon';
import { parentFolder, treeWindow, type TreeRow } from './fileTree';
import { normalizePath } from '../search/searchRanking';
import type { VaultEntry } from '../vault/vaultTypes';

/** Trees longer than this are windowed. */
export const TREE_WINDOW_FROM_ROWS = 150;
/** Rows drawn beyond each edge of the viewport, so a quick scroll does not show a gap. */
const MARGIN_ROWS = 30;
/** The row height assumed until a drawn row has been measured. */
const GUESS_ROW_PX = 26;

/** Handlers that keep their identity across renders, so unchanged rows are not drawn again. */
export interface TreeRowHandlers {
  onPointerDown(entry: VaultEntry, event: PointerEvent<HTMLElement>): void;
  onClick(entry: VaultEntry): void;
  onContextMenu(entry: VaultEntry, event: MouseEvent<HTMLElement>): void;
  /** Opens or folds a folder without selecting it. */
  onSetExpanded(entry: VaultEntry, open: boolean): void;
  /** A key on a focused row: the menu key or Shift+F10, F2, Delete. */
  onKeyCommand(entry: VaultEntry, command: 'menu' | 'rename' | 'delete', row: HTMLElement): void;
}

export function treeRowKey(entry: VaultEntry): string {
  return `${entry.entryType}:${normalizePath(entry.relativePath)}`;
}

interface TreeRowItemProps {
  entry: VaultEntry;
  indent: number;
  open: boolean;
  selected: boolean;
  dragging: boolean;
  dropRing: boolean;
  /** The row Tab reaches; the others are reached with the arrow keys. */
  tabStop: boolean;
  handlers: TreeRowHandlers;
  onFocusRow(key: string): void;
}

const TreeRowItem = memo(function TreeRowItem({ entry, indent, open, selected, dragging, dropRing, tabStop, handlers, onFocusRow }: TreeRowItemProps) {
  const path = normalizePath(entry.relativePath);
  const isFolder = entry.entryType === 'directory';
  const classes = ['qv-tree-row'];
  if (selected) classes.push('qv-tree-row-selected');
  if (dragging) classes.push('qv-tree-row-dragging');
  if (dropRing) classes.push('qv-tree-row-drop');
  return (
    <li role="treeitem" aria-expanded={isFolder ? open : undefined} aria-selected={selected}>
      <button
        type="button"
        className={classes.join(' ')}
        tabIndex={tabStop ? 0 : -1}
        style={{ paddingLeft: indent + 6 }}
        data-drop-target={isFolder ? path : parentFolder(path)}
        data-entry-path={path}
        data-row-key={treeRowKey(entry)}
        onPointerDown={(e) => e.button === 0 && handlers.onPointerDown(entry, e)}
        onClick={() => handlers.onClick(entry)}
        onContextMenu={(e) => handlers.onContextMenu(entry, e)}
        onFocus={() => onFocusRow(treeRowKey(entry))}
      >
        {isFolder ? (
          open ? (
            <ChevronDown size={14} className="qv-tree-chevron" aria-hidden="true" />
          ) : (
            <ChevronRight size={14} className="qv-tree-chevron" aria-hidden="true" />
          )
        ) : (
          <span className="qv-tree-chevron" aria-hidden="true" />
        )}
        {isFolder ? <Folder size={14} className="qv-tree-icon qv-tree-icon-folder" aria-hidden="true" /> : <FileTreeIcon entry={entry} />}
        <span className="qv-tree-name">{entry.name}</span>
      </button>
    </li>
  );
});

export interface FileTreeListProps {
  rows: TreeRow[];
  /** The element that scrolls the tree. */
  scroller: RefObject<HTMLElement | null>;
  /** `treeRowKey` of the selected entry. */
  selectedKey: string | null;
  draggingPath: string | null;
  /** The drop target while a row is dragged. */
  dropTarget: string | null;
  handlers: TreeRowHandlers;
}

interface View {
  top: number;
  height: number;
  rowPx: number;
}

export const FileTreeList = memo(function FileTreeList({ rows, scroller, selectedKey, draggingPath, dropTarget, handlers }: FileTreeListProps) {
  const windowed = rows.length > TREE_WINDOW_FROM_ROWS;
  const listRef = useRef<HTMLUListElement>(null);
  const [view, setView] = useState<View>({ top: 0, height: 0, rowPx: GUESS_ROW_PX });

  const measure = useCallback(() => {
    const list = listRef.current;
    const box = scroller.current;
    if (!list || !box) return;
    const top = box.getBoundingClientRect().top - list.getBoundingClientRect().top;
    const height = box.clientHeight;
    const items = list.children;
    let rowPx = 0;
    if (items.length > 0) {
      const first = items[0].getBoundingClientRect();
      const last = items[items.length - 1].getBoundingClientRect();
      rowPx = (last.bottom - first.top) / items.length;
    }
    setView((v) => {
      const next = { top, height, rowPx: rowPx > 0 ? rowPx : v.rowPx };
      return Math.abs(next.top - v.top) < 0.5 && next.height === v.height && Math.abs(next.rowPx - v.rowPx) < 0.01 ? v : next;
    });
  }, [scroller]);

  // A tree that becomes long is measured before the browser paints, so it never shows a wrong
  // slice. A changed tree keeps the scroll position and the row height, so its slice is still
  // right; it is measured again at the next frame (the panels above it may have changed height,
  // which the margin covers meanwhile), as a measure between a keystroke's several renders
  // would force a layout each time.
  useLayoutEffect(() => {
    if (windowed) measure();
  }, [windowed, measure]);
  useEffect(() => {
    if (!windowed || typeof requestAnimationFrame !== 'function') return;
    const frame = requestAnimationFrame(measure);
    return () => cancelAnimationFrame(frame);
  }, [windowed, rows, measure]);

  useEffect(() => {
    const box = scroller.current;
    if (!windowed || !box) return;
    // On the sidebar's first mount its element is only known once the layout effects ran.
    measure();
    box.addEventListener('scroll', measure, { passive: true });
    const resize = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(measure);
    resize?.observe(box);
    return () => {
      box.removeEventListener('scroll', measure);
      resize?.disconnect();
    };
  }, [windowed, scroller, measure]);

  // The row Tab reaches is the one focused last, else the selected entry, else the first row drawn. It
  // stays drawn when it scrolls out of the slice, so the keyboard keeps its place; it sits next to
  // the slice in the padding's place, out of view either way.
  const [lastFocusedKey, setLastFocusedKey] = useState<string | null>(null);
  const keys = useMemo(() => rows.map((r) => treeRowKey(r.entry)), [rows]);
  const indexOfKey = useMemo(() => new Map(keys.map((k, i) => [k, i])), [keys]);
  const pendingFocus = useRef<string | null>(null);
  const rowButton = (key: string) =>
    [...(listRef.current?.querySelectorAll<HTMLElement>('[data-row-key]') ?? [])].find((b) => b.dataset.rowKey === key) ?? null;
  const focusRow = (key: string) => {
    setLastFocusedKey(key);
    const button = rowButton(key);
    if (button) button.focus();
    else pendingFocus.current = key;
  };
  // A row reached with the keys that was not drawn yet (a parent far above in a long tree) takes
  // focus once it is.
  useLayoutEffect(() => {
    const key = pendingFocus.current;
    if (key === null) return;
    pendingFocus.current = null;
    rowButton(key)?.focus();
  });

  const onKeyDown = (e: KeyboardEvent<HTMLUListElement>) => {
    const row = (e.target as HTMLElement).closest<HTMLElement>('[data-row-key]');
    const key = row?.dataset.rowKey;
    const at = key === undefined ? -1 : (indexOfKey.get(key) ?? -1);
    if (at < 0 || !row || e.altKey || e.ctrlKey || e.metaKey) return;
    const { entry, expanded } = rows[at];
    // Taken on the key itself, so the engine's own context-menu event (which would land on the
    // tree's background) never follows.
    const command =
      e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey)
        ? 'menu'
        : e.shiftKey
          ? null
          : e.key === 'F2'
            ? 'rename'
            : e.key === 'Delete'
              ? 'delete'
              : null;
    if (command) {
      e.preventDefault();
      e.stopPropagation();
      handlers.onKeyCommand(entry, command, row);
      return;
    }
    if (e.shiftKey) return;
    const isFolder = entry.entryType === 'directory';
    const path = normalizePath(entry.relativePath);
    let target: number | null = null;
    if (e.key === 'ArrowDown') target = Math.min(at + 1, rows.length - 1);
    else if (e.key === 'ArrowUp') target = Math.max(at - 1, 0);
    else if (e.key === 'ArrowRight') {
      if (isFolder && !expanded) handlers.onSetExpanded(entry, true);
      else if (isFolder && at + 1 < rows.length && parentFolder(rows[at + 1].entry.relativePath) === path) target = at + 1;
    } else if (e.key === 'ArrowLeft') {
      if (isFolder && expanded) handlers.onSetExpanded(entry, false);
      else {
        const parent = parentFolder(path);
        const up = parent === '' ? -1 : rows.findIndex((r) => r.entry.entryType === 'directory' && normalizePath(r.entry.relativePath) === parent);
        if (up >= 0) target = up;
      }
    } else return;
    e.preventDefault();
    if (target !== null) focusRow(keys[target]);
  };

  const { start, end } = windowed ? treeWindow(rows.length, view.rowPx, view.top, view.height, MARGIN_ROWS) : { start: 0, end: rows.length };
  const kept = [lastFocusedKey, selectedKey].find((k) => k !== null && indexOfKey.has(k)) ?? null;
  const stopKey = kept ?? keys[start] ?? null;
  let drawn = rows.slice(start, end);
  let before = start;
  let after = rows.length - end;
  if (windowed && kept !== null) {
    const at = indexOfKey.get(kept) ?? -1;
    if (at >= 0 && at < start) {
      drawn = [rows[at], ...drawn];
      before -= 1;
    } else if (at >= end) {
      drawn = [...drawn, rows[at]];
      after -= 1;
    }
  }
  const dragging = draggingPath !== null && dropTarget !== null;
  return (
    <ul
      ref={listRef}
      className="qv-tree"
      role="tree"
      aria-label="Files and folders"
      style={windowed ? { paddingTop: before * view.rowPx, paddingBottom: after * view.rowPx } : undefined}
      onKeyDown={onKeyDown}
    >
      {drawn.map(({ entry, indent, expanded }) => {
        const path = normalizePath(entry.relativePath);
        const dropValue = entry.entryType === 'directory' ? path : parentFolder(path);
        const key = treeRowKey(entry);
        return (
          <TreeRowItem
            key={key}
            entry={entry}
            indent={indent}
            open={expanded}
            selected={key === selectedKey}
            dragging={draggingPath === path}
            dropRing={dragging && dropTarget === dropValue}
            tabStop={key === stopKey}
            handlers={handlers}
            onFocusRow={setLastFocusedKey}
          />
        );
      })}
    </ul>
  );
});
