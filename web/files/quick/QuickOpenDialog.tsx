// The keyboard finder over the vault's notes: path words, or meaning after "~".
import { useEffect, useMemo, useRef, useState } from 'react';
import { isDesktopShell } from '../../shell/window/platform';
import { ModalFrame } from '../../shell/dialogs/ModalFrame';
import { embedText } from '../embeddings/embeddingClient';
import { errorMessageText } from '../../shell/errorText';
import { modifierLabel, QUICK_OPEN_LIMIT, QUICK_OPEN_MEANING_DELAY_MS, quickOpenList, quickOpenMode, searchableNotes } from './quickOpen';
import { searchByEmbedding } from '../search/searchQueries';
import { normalizePath } from '../search/searchRanking';
import type { VaultEntry } from '../vault/vaultTypes';
import type { VaultRecent } from '../vault/vaultRecents';
import { emptyTextOf, QuickOpenRow, useQuickOpenKeys } from './QuickOpenRows';
import '../files.css';

export interface QuickOpenDialogProps {
  open: boolean;
  vaultRoot?: string | null;
  onClose(): void;
  entries: VaultEntry[];
  recents: VaultRecent[];
  onPick(entry: VaultEntry): void;
}

export function QuickOpenDialog({ open, vaultRoot = null, onClose, entries, recents, onPick }: QuickOpenDialogProps) {
  const [filter, setFilter] = useState('');
  const [selected, setSelected] = useState(0);
  const [meaningResults, setMeaningResults] = useState<VaultEntry[]>([]);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);

  const { meaning, query } = quickOpenMode(filter);
  const root = vaultRoot?.trim() || null;
  const meaningAvailable = root !== null && isDesktopShell();

  useEffect(() => {
    if (!open) return;
    setFilter('');
    setSelected(0);
    setMeaningResults([]);
    setError(null);
    setRunning(false);
    const frame = requestAnimationFrame(() => {
      inputRef.current?.focus();
      inputRef.current?.select();
    });
    return () => cancelAnimationFrame(frame);
  }, [open]);

  useEffect(() => {
    if (!open || !meaning || !query || !meaningAvailable || !root) {
      setRunning(false);
      setError(null);
      setMeaningResults([]);
      return;
    }
    let cancelled = false;
    setRunning(true);
    setError(null);
    const timer = setTimeout(() => {
      void (async () => {
        try {
          const hits = await searchByEmbedding(root, query, QUICK_OPEN_LIMIT, embedText);
          if (cancelled) return;
          const notes = new Map(searchableNotes(entries).map((e) => [normalizePath(e.relativePath), e]));
          const rows: VaultEntry[] = [];
          for (const hit of hits) {
            const note = notes.get(normalizePath(hit.relativePath));
            if (note) rows.push(note);
          }
          setMeaningResults(rows);
        } catch (e) {
          if (cancelled) return;
          setMeaningResults([]);
          setError(errorMessageText(e));
        } finally {
          if (!cancelled) setRunning(false);
        }
      })();
    }, QUICK_OPEN_MEANING_DELAY_MS);
    return () => {
      cancelled = true;
      clearTimeout(timer);
    };
  }, [open, meaning, query, meaningAvailable, root, entries]);

  const rows = useMemo(() => {
    if (meaning) return query ? meaningResults.slice(0, QUICK_OPEN_LIMIT) : [];
    return quickOpenList(entries, recents, filter).slice(0, QUICK_OPEN_LIMIT);
  }, [meaning, query, meaningResults, entries, recents, filter]);

  const rowCount = rows.length;
  const selectedRow = rowCount === 0 ? 0 : Math.min(selected, rowCount - 1);
  useEffect(() => {
    setSelected((s) => (rowCount === 0 ? 0 : Math.min(Math.max(s, 0), rowCount - 1)));
  }, [rowCount, filter]);

  useEffect(() => {
    if (!open) return;
    const row = listRef.current?.querySelector<HTMLElement>(`[data-row="${selectedRow}"]`);
    row?.scrollIntoView?.({ block: 'nearest' });
  }, [open, selectedRow, rows]);

  useQuickOpenKeys(open, rows, selectedRow, setSelected, onPick);

  if (!open) return null;

  const recentPaths = new Set(recents.map((r) => normalizePath(r.relativePath)));
  const blank = filter.trim() === '';
  const emptyText = emptyTextOf(meaning, query, rowCount, running, blank);

  return (
    <ModalFrame layer="layer-320" panelClassName="quick-open-modal" labelledBy="quick-open-title" backdropLabel="Close quick open" onClose={onClose}>
      <h2 id="quick-open-title" className="sr-only">
        Quick open file
      </h2>
      <p className="qv-muted quick-open-help">
        Jump to a Markdown file. <kbd>{modifierLabel()}</kbd>
        <kbd>P</kbd> to toggle. Prefix with <mark>~</mark> for <mark>meaning</mark>-based ranking (desktop). Paths + file names otherwise. Empty search lists{' '}
        <mark>recent</mark> first.
      </p>
      <input
        ref={inputRef}
        type="search"
        className="qv-input quick-open-input"
        placeholder="Path or file name…  ~semantic query"
        aria-label="Quick open filter"
        autoComplete="off"
        spellCheck={false}
        value={filter}
        onChange={(e) => {
          setFilter(e.target.value);
          setSelected(0);
        }}
      />
      {error ? (
        <p role="alert" className="quick-open-error">
          {error}
        </p>
      ) : null}
      {meaning && query && !meaningAvailable ? <p className="qv-muted">Meaning-based search runs in the desktop app with a vault open.</p> : null}
      <div ref={listRef} className="quick-open-list qv-scrollbar" role="listbox" aria-label="Matching files">
        {meaning && !query ? (
          <p className="qv-muted">
            Type words after <mark>~</mark> to match by embedding similarity.
          </p>
        ) : emptyText ? (
          <p className="qv-muted">{emptyText}</p>
        ) : (
          rows.map((entry, i) => {
            const path = normalizePath(entry.relativePath);
            const badge = blank && recentPaths.has(path) ? 'Recent' : meaning && query ? 'Match' : null;
            return (
              <QuickOpenRow
                key={entry.relativePath}
                entry={entry}
                index={i}
                selected={i === selectedRow}
                badge={badge}
                onHover={() => setSelected(i)}
                onPick={() => onPick(entry)}
              />
            );
          })
        )}
      </div>
    </ModalFrame>
  );
}
