// The open note's file changed by another program. The page looks when the vault watch reports a
// change, when the window gets the focus back, and the back end refuses a save over a change the
// page has not seen. A note without unsaved edits is read again in place; one with edits is never
// written over unasked: the user keeps theirs, loads the version on disk, or saves theirs as a new
// note.
import { useCallback, useEffect, useRef, type MutableRefObject } from 'react';
import { askQuestion } from '../../shell/hostCalls';
import { listen } from '../../shell/ipc';
import { errorMessageText } from '../../shell/errorText';
import { indexNoteEmbedding } from '../embeddings/embeddingClient';
import { createUnderFreeStem } from '../intake/freeFileName';
import { joinFrontMatter } from '../notes/noteText';
import { createNote, readStampedNote, writeNote, type StampedNote } from '../vault/noteCommands';
import { VAULT_CHANGED_EVENT } from '../vault/useVaultListing';
import {
  CHANGED_ON_DISK_TITLE,
  changedOnDiskChoice,
  changedOnDiskLabels,
  changedOnDiskQuestion,
  changeMayConcern,
  KEPT_EDITS_CHANGED,
  LOADED_FROM_DISK,
  myVersionStem,
  NOT_SAVED_CHANGED,
  parentFolderOf,
  RELOADED_FROM_DISK,
  savedAsCopyText,
} from './noteOnDisk';
import { noteHasUnsavedEdits, type OpenNoteHost } from './openNoteModel';
import type { OpenNoteState } from './useOpenNoteState';

export interface NoteOnDiskActions {
  /** Saves the open note without looking at what is on disk (the user's "overwrite"). */
  overwrite: MutableRefObject<() => Promise<boolean>>;
  /** Opens another note, asking nothing: the open one's edits are saved elsewhere by then. */
  openCopy(relativePath: string): Promise<void>;
  /** Whether a save of the open note is under way: its own write is no outside change. */
  saving(): boolean;
}

type Host = Pick<OpenNoteHost, 'vaultRoot' | 'active' | 'relist' | 'setErrorText' | 'setStatusText'>;

export function useNoteOnDisk(state: OpenNoteState, host: Host, actions: NoteOnDiskActions) {
  const { rootRef, selectedRef, noteRef, setNote, fillFromDisk } = state;
  const { vaultRoot, active, relist, setErrorText, setStatusText } = host;
  const { overwrite, openCopy, saving } = actions;

  // One question at a time, and one per version on disk: the watch's report of a change the save
  // already asked about, or coming back to the window after "Cancel", asks nothing again.
  const asking = useRef(false);
  const askedAbout = useRef<string | null>(null);

  /** Asks what to do with edits over a changed file; whether the user's text was saved. */
  const settleChangedNote = useCallback(
    async (disk: StampedNote | null, during: 'save' | 'check') => {
      const root = rootRef.current;
      const entry = selectedRef.current;
      if (!root || entry?.entryType !== 'markdown' || asking.current) return false;
      if (disk) askedAbout.current = disk.stamp;
      asking.current = true;
      const answer = await askQuestion({
        message: changedOnDiskQuestion(entry.relativePath),
        title: CHANGED_ON_DISK_TITLE,
        kind: 'warning',
        buttons: { custom: changedOnDiskLabels() },
      })
        .catch(() => null)
        .finally(() => (asking.current = false));
      if (rootRef.current !== root || selectedRef.current !== entry) return false;
      const choice = changedOnDiskChoice(answer);
      try {
        if (choice === 'overwrite') return await overwrite.current();
        if (choice === 'cancel') {
          setStatusText(during === 'save' ? NOT_SAVED_CHANGED : KEPT_EDITS_CHANGED);
          return false;
        }
        const onDisk = disk ?? (await readStampedNote(root, entry.relativePath));
        if (choice === 'load') {
          fillFromDisk(onDisk);
          setErrorText(null);
          setStatusText(LOADED_FROM_DISK);
          return false;
        }
        const current = noteRef.current;
        const text = joinFrontMatter(current.frontMatterYaml, current.editorText);
        const parent = parentFolderOf(entry.relativePath);
        const copy = await createUnderFreeStem(myVersionStem(entry.name), (stem) => createNote(root, parent, stem));
        await writeNote(root, copy, text);
        void indexNoteEmbedding(root, copy, text).catch(() => undefined);
        // The note itself now shows what is on disk, so opening the copy loses nothing.
        fillFromDisk(onDisk);
        await openCopy(copy);
        setErrorText(null);
        setStatusText(savedAsCopyText(copy, entry.relativePath));
        await relist();
        return true;
      } catch (err) {
        setErrorText(errorMessageText(err));
        return false;
      }
    },
    [rootRef, selectedRef, noteRef, fillFromDisk, overwrite, openCopy, relist, setErrorText, setStatusText],
  );

  const looking = useRef(false);
  const lookAtDisk = useCallback(async () => {
    const root = rootRef.current;
    const entry = selectedRef.current;
    const note = noteRef.current;
    if (!root || entry?.entryType !== 'markdown' || note.loadError !== null || note.stamp === null) return;
    if (looking.current || asking.current || saving()) return;
    looking.current = true;
    try {
      let disk: StampedNote;
      try {
        disk = await readStampedNote(root, entry.relativePath);
      } catch {
        // A note that is gone or unreadable is the listing's to show; a save will say so too.
        return;
      }
      const now = noteRef.current;
      if (rootRef.current !== root || selectedRef.current !== entry || saving() || disk.stamp === now.stamp) return;
      if (disk.content === joinFrontMatter(now.frontMatterYaml, now.editorText)) {
        // The file holds what the editor holds (the same edit made elsewhere): nothing to tell.
        setNote((n) => ({ ...n, savedBody: n.editorText, stamp: disk.stamp }));
        return;
      }
      if (!noteHasUnsavedEdits(entry, now)) {
        fillFromDisk(disk);
        setStatusText(RELOADED_FROM_DISK);
        return;
      }
      if (askedAbout.current === disk.stamp || asking.current) return;
      await settleChangedNote(disk, 'check');
    } finally {
      looking.current = false;
    }
  }, [rootRef, selectedRef, noteRef, setNote, fillFromDisk, saving, setStatusText, settleChangedNote]);

  const lookRef = useRef(lookAtDisk);
  lookRef.current = lookAtDisk;
  useEffect(() => {
    if (!vaultRoot || !active) return;
    let live = true;
    let stop: (() => void) | null = null;
    listen(VAULT_CHANGED_EVENT, (event) => {
      const entry = selectedRef.current;
      if (entry?.entryType === 'markdown' && changeMayConcern(event.payload, vaultRoot, entry.relativePath)) void lookRef.current();
    }).then(
      (unlisten) => (live ? (stop = unlisten) : unlisten()),
      () => undefined,
    );
    const onFocus = () => void lookRef.current();
    window.addEventListener('focus', onFocus);
    // Coming back from another workspace is coming back to the note.
    void lookRef.current();
    return () => {
      live = false;
      stop?.();
      window.removeEventListener('focus', onFocus);
    };
  }, [vaultRoot, active, selectedRef]);

  return { settleChangedNote };
}
