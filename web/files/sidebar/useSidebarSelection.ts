// The sidebar's state beside the search: the folders opened for a filter's matches, the notes
// ticked among the ranked matches (and what is reported of them), and the tree rows' handlers.
import { useEffect, useMemo, useRef, useState, type MouseEvent, type PointerEvent } from 'react';
import { pruneSelection, rankedSelectionReport, type RankedSelection } from '../search/rankedSelection';
import { normalizePath, type RankedMatch } from '../search/searchRanking';
import type { VaultEntry } from '../vault/vaultTypes';
import { parentFolder, withAncestorsExpanded } from './fileTree';
import type { TreeRowHandlers } from './FileTreeList';

/** While a filter is active every match is shown with its folders opened. */
export function useExpandedForFilter(
  filterActive: boolean,
  filteredEntries: VaultEntry[],
  expanded: ReadonlySet<string>,
  onExpandedChange: (next: ReadonlySet<string>) => void,
): void {
  const expandedRef = useRef(expanded);
  expandedRef.current = expanded;
  useEffect(() => {
    if (!filterActive) return;
    const notes = filteredEntries.filter((e) => e.entryType === 'markdown').map((e) => e.relativePath);
    const next = withAncestorsExpanded(expandedRef.current, notes);
    if (next !== expandedRef.current) onExpandedChange(next);
  }, [filterActive, filteredEntries, onExpandedChange]);
}

export interface RankedSelectionInputs {
  vaultRoot: string;
  rankedMatches: RankedMatch[];
  rankedChatResetNonce: number;
  onRankedListChanged(): void;
  onRankedSelectionChange(paths: string[], selection: RankedSelection): void;
}

/** The ranked notes ticked by hand; a new chat that drops its context clears them. */
export function useRankedSelection({ vaultRoot, rankedMatches, rankedChatResetNonce, onRankedListChanged, onRankedSelectionChange }: RankedSelectionInputs) {
  const [manual, setManual] = useState<ReadonlySet<string>>(() => new Set());
  const highestNonce = useRef(rankedChatResetNonce);
  useEffect(() => {
    if (rankedChatResetNonce > highestNonce.current) {
      highestNonce.current = rankedChatResetNonce;
      setManual(new Set());
    }
  }, [rankedChatResetNonce]);

  useEffect(() => onRankedListChanged(), [rankedMatches, onRankedListChanged]);

  const lastReport = useRef<string | null>(null);
  useEffect(() => {
    lastReport.current = null;
  }, [vaultRoot]);
  useEffect(() => {
    // Paths that left the ranked list go first; the pruned selection is reported on the next run.
    const pruned = pruneSelection(manual, rankedMatches);
    if (pruned !== manual) {
      setManual(pruned);
      return;
    }
    const report = rankedSelectionReport(manual, rankedMatches);
    if (report.key === lastReport.current) return;
    lastReport.current = report.key;
    onRankedSelectionChange(report.paths, { scores: report.scores });
  }, [manual, rankedMatches, vaultRoot, onRankedSelectionChange]);

  const toggleManual = (path: string) =>
    setManual((current) => {
      const next = new Set(current);
      if (next.has(path)) next.delete(path);
      else next.add(path);
      return next;
    });
  return { manual, setManual, toggleManual };
}

export interface TreeRowProps {
  expanded: ReadonlySet<string>;
  onExpandedChange(next: ReadonlySet<string>): void;
  onSelectEntry(entry: VaultEntry, reveal: boolean): void;
  onRowPointerDown?(entry: VaultEntry, event: PointerEvent<HTMLElement>): void;
  consumeDragClick?(): boolean;
  onRowContextMenu?(entry: VaultEntry, parentForNewFolder: string, event: MouseEvent<HTMLElement>): void;
  onRowKeyCommand?(entry: VaultEntry, command: 'menu' | 'rename' | 'delete', row: HTMLElement): void;
  onClearError(): void;
}

/** The rows are memoised, so their handlers read the current props instead of capturing them. */
export function useTreeRowHandlers(props: TreeRowProps): TreeRowHandlers {
  const live = useRef(props);
  live.current = props;
  return useMemo<TreeRowHandlers>(
    () => ({
      onPointerDown: (entry, event) => live.current.onRowPointerDown?.(entry, event),
      onClick: (entry) => {
        const p = live.current;
        if (p.consumeDragClick?.()) return;
        if (entry.entryType === 'directory') {
          const path = normalizePath(entry.relativePath);
          const next = new Set(p.expanded);
          if (next.has(path)) next.delete(path);
          else next.add(path);
          p.onExpandedChange(next);
        }
        p.onSelectEntry(entry, false);
      },
      onSetExpanded: (entry, open) => {
        const p = live.current;
        const path = normalizePath(entry.relativePath);
        if (p.expanded.has(path) === open) return;
        const next = new Set(p.expanded);
        if (open) next.add(path);
        else next.delete(path);
        p.onExpandedChange(next);
      },
      onKeyCommand: (entry, command, row) => live.current.onRowKeyCommand?.(entry, command, row),
      onContextMenu: (entry, event) => {
        const p = live.current;
        if (!p.onRowContextMenu) return;
        event.preventDefault();
        event.stopPropagation();
        p.onClearError();
        const path = normalizePath(entry.relativePath);
        p.onRowContextMenu(entry, entry.entryType === 'directory' ? path : parentFolder(path), event);
      },
    }),
    [],
  );
}
