// The Files workspace's effects that read the vault and act on it: the quick-open key, the
// welcome note opened once the first listing has it, the embeddings kept up to date, and the
// fresh start when another vault is opened.
import { useEffect, useMemo, useRef, useState, type Dispatch, type SetStateAction } from 'react';
import { readVaultRecents } from '../vault/vaultRecents';
import { catchUpVaultEmbeddings } from '../embeddings/embeddingCatchUp';
import { warmEmbeddingsWhenIdle } from '../embeddings/embeddingWarmStart';
import { useOpenNoteEmbedding } from '../embeddings/useOpenNoteEmbedding';
import { joinFrontMatter } from '../notes/noteText';
import { normalizePath } from '../search/searchRanking';
import type { VaultEntry } from '../vault/vaultTypes';
import type { OpenNote } from './useOpenNote';

/** Ctrl+P (or Cmd+P) opens and closes quick open while the workspace is shown. */
export function useQuickOpenKey(vaultRoot: string | null, active: boolean, quickOpen: boolean, setQuickOpen: Dispatch<SetStateAction<boolean>>): void {
  // A quick-open list left open would keep reading the arrow keys and Enter out of sight.
  if (!active && quickOpen) setQuickOpen(false);
  useEffect(() => {
    if (!vaultRoot || !active) return;
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || e.altKey || (e.key !== 'p' && e.key !== 'P')) return;
      e.preventDefault();
      e.stopPropagation();
      setQuickOpen((o) => !o);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [vaultRoot, active, setQuickOpen]);
}

export interface WelcomeNoteInputs {
  pendingWelcomeRelativePath: string | null;
  vaultRoot: string | null;
  loading: boolean;
  entries: VaultEntry[];
  openNote(entry: VaultEntry): Promise<unknown>;
  onWelcomeOpened(): void;
  revealPath(path: string): void;
}

/** A new vault's welcome note opens, its folders shown, once the listing holds it. */
export function useWelcomeNoteOpen({
  pendingWelcomeRelativePath,
  vaultRoot,
  loading,
  entries,
  openNote,
  onWelcomeOpened,
  revealPath,
}: WelcomeNoteInputs): void {
  useEffect(() => {
    if (!pendingWelcomeRelativePath || !vaultRoot || loading) return;
    const wanted = normalizePath(pendingWelcomeRelativePath);
    const entry = entries.find((e) => e.entryType === 'markdown' && normalizePath(e.relativePath) === wanted);
    if (!entry) return;
    revealPath(entry.relativePath);
    void openNote(entry);
    onWelcomeOpened();
  }, [pendingWelcomeRelativePath, vaultRoot, loading, entries, openNote, onWelcomeOpened, revealPath]);
}

/** The vault's rows catch up on their embeddings, and the open note's follows its saved text. */
export function useVaultEmbeddings(vaultRoot: string | null, entries: VaultEntry[], loading: boolean, selected: VaultEntry | null, note: OpenNote): void {
  // Every finished listing may have left rows without an embedding (a save, a pack install, an
  // import, a change made outside the program); the queue asks the index which.
  useEffect(() => {
    if (!loading) catchUpVaultEmbeddings(vaultRoot);
  }, [vaultRoot, entries, loading]);

  // With the model already downloaded, its session is made while the page is idle after the
  // listing, so that the first meaning search finds it ready.
  useEffect(() => {
    if (!loading) warmEmbeddingsWhenIdle(vaultRoot);
  }, [vaultRoot, loading]);

  // Joined once per saved text: a text joined anew on each render (each key typed) would be
  // compared whole with the last one by the effect below.
  const savedFullText = useMemo(() => joinFrontMatter(note.frontMatterYaml, note.savedBody), [note.frontMatterYaml, note.savedBody]);
  useOpenNoteEmbedding({
    vaultRoot,
    relativePath: selected?.entryType === 'markdown' ? selected.relativePath : null,
    loadError: note.loadError,
    savedFullText,
  });
}

/** Runs `startAfresh` in the very render in which another vault is shown, so nothing of the one
 * before is drawn again. */
export function useFreshStartOnVaultChange(vaultRoot: string | null, startAfresh: () => void): void {
  const [shownRoot, setShownRoot] = useState(vaultRoot);
  if (shownRoot === vaultRoot) return;
  setShownRoot(vaultRoot);
  startAfresh();
}

export interface LastNoteInputs {
  vaultRoot: string | null;
  loading: boolean;
  entries: VaultEntry[];
  selected: VaultEntry | null;
  pendingWelcomeRelativePath: string | null;
  openNote(entry: VaultEntry): Promise<unknown>;
  revealPath(path: string): void;
}

/**
 * The note last opened in a vault opens again when the vault does (at start, or on switching to
 * it), once its listing holds it and nothing else was opened meanwhile; a welcome note to open
 * goes first.
 */
export function useReopenLastNote({ vaultRoot, loading, entries, selected, pendingWelcomeRelativePath, openNote, revealPath }: LastNoteInputs): void {
  const doneFor = useRef<string | null>(null);
  useEffect(() => {
    if (!vaultRoot || doneFor.current === vaultRoot || loading || entries.length === 0) return;
    doneFor.current = vaultRoot;
    if (selected || pendingWelcomeRelativePath) return;
    const last = readVaultRecents(vaultRoot)[0];
    const entry = last && entries.find((e) => e.entryType === 'markdown' && normalizePath(e.relativePath) === normalizePath(last.relativePath));
    if (!entry) return;
    revealPath(entry.relativePath);
    void openNote(entry);
  }, [vaultRoot, loading, entries, selected, pendingWelcomeRelativePath, openNote, revealPath]);
}
