// The sidebar's "Recent files": up to five notes opened lately that are still listed, folded
// away on request. With none to show, its line stays as blank room, so that what lies under it
// does not move when the first one comes.
import { ChevronDown, ChevronRight, FileText } from 'lucide-react';
import { useMemo } from 'react';
import { normalizePath } from '../search/searchRanking';
import type { VaultRecent } from '../vault/vaultRecents';
import type { VaultEntry } from '../vault/vaultTypes';
import { NoteFolder } from './NoteFolder';

export function useRecentNotes(entries: VaultEntry[], recents: VaultRecent[]): VaultEntry[] {
  const listedNotes = useMemo(() => {
    const map = new Map<string, VaultEntry>();
    for (const e of entries) if (e.entryType === 'markdown') map.set(normalizePath(e.relativePath), e);
    return map;
  }, [entries]);
  return useMemo(() => {
    const out: VaultEntry[] = [];
    for (const r of recents) {
      const entry = listedNotes.get(normalizePath(r.relativePath));
      if (entry && entry.markdownSearchable !== false && !out.includes(entry)) out.push(entry);
      if (out.length >= 5) break;
    }
    return out;
  }, [recents, listedNotes]);
}

export interface RecentFilesProps {
  notes: VaultEntry[];
  open: boolean;
  onToggle(): void;
  onSelectEntry(entry: VaultEntry, reveal: boolean): void;
}

export function RecentFiles({ notes, open, onToggle, onSelectEntry }: RecentFilesProps) {
  if (notes.length === 0) {
    return (
      <section className="qv-recents qv-recents-room" aria-hidden="true">
        <button type="button" className="qv-recents-toggle" tabIndex={-1} disabled>
          <span>Recent files</span>
          <span className="qv-count-badge">0</span>
          <ChevronRight size={14} aria-hidden="true" />
        </button>
      </section>
    );
  }
  return (
    <section className="qv-recents">
      <button type="button" className="qv-recents-toggle" aria-expanded={open} onClick={onToggle}>
        <span>Recent files</span>
        <span className="qv-count-badge">{notes.length}</span>
        {open ? <ChevronDown size={14} aria-hidden="true" /> : <ChevronRight size={14} aria-hidden="true" />}
      </button>
      {open ? (
        <ul className="qv-recents-list">
          {notes.map((entry) => (
            <li key={entry.relativePath}>
              <button type="button" className="qv-ranked-open" onClick={() => onSelectEntry(entry, true)}>
                <FileText size={14} aria-hidden="true" />
                <span className="qv-tree-name">{entry.name}</span>
                <NoteFolder path={entry.relativePath} />
              </button>
            </li>
          ))}
        </ul>
      ) : null}
    </section>
  );
}
