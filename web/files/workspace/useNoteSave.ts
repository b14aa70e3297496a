// Saving the open note: from the editor, with Ctrl+S while the workspace is shown, and when the
// quit question or a closing tab asks for its edits.
import { useCallback, useEffect, useRef, useState } from 'react';
import { registerUnsavedWork } from '../../shell/window/unsavedWork';
import { errorMessageText } from '../../shell/errorText';
import { indexNoteEmbedding } from '../embeddings/embeddingClient';
import { isSaveShortcut } from '../editor/editorEdits';
import { checkNoteIntake, largeNoteSavedNotice } from '../intake/noteIntake';
import { useVaultIntakeDialog } from '../intake/VaultIntakeDialogProvider';
import { joinFrontMatter } from '../notes/noteText';
import { isVaultNotAccessibleError } from '../vault/useVaultListing';
import { readStampedNote, writeNote, type StampedNote } from '../vault/noteCommands';
import { isChangedOnDiskRefusal, noteWriteFailureText, wasSavedDespiteBusyIndex } from '../vault/writeRefusal';
import { noteHasUnsavedEdits, type OpenNoteHost } from './openNoteModel';
import type { OpenNoteState } from './useOpenNoteState';

/** What the editor says when a save cannot reach the vault's folder because it has gone. */
export const LOST_VAULT_SAVE_TEXT =
  'Not saved: the library folder is gone, so the note cannot be written there. Use "Save as…" in the notice above to keep your text in another place.';

/** What the editor says after the "Save anyway?" question about a long note was dismissed. */
export const LONG_NOTE_NOT_SAVED = 'Not saved: the question about the long note was dismissed. Save again to be asked again.';

export interface NoteSaveOptions {
  /** Write whatever the file on disk holds now: the user chose to keep their text. */
  overwrite?: boolean;
}

type SaveHost = Pick<OpenNoteHost, 'active' | 'relist' | 'relistPaths' | 'setErrorText' | 'setStatusText' | 'lostVaultRoot'>;

export function useNoteSave(state: OpenNoteState, host: SaveHost, onChangedOnDisk: (disk: StampedNote | null, during: 'save') => Promise<boolean>) {
  const { rootRef, selectedRef, noteRef, setNote } = state;
  const { active, relist, relistPaths, setErrorText, setStatusText } = host;
  const intake = useVaultIntakeDialog();
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const lostRef = useRef(host.lostVaultRoot ?? null);
  lostRef.current = host.lostVaultRoot ?? null;
  // Long notes whose "Save anyway?" was answered yes in this session, by vault and path: asked once.
  const longNotesAllowed = useRef(new Set<string>());

  const save = useCallback(
    async (options: NoteSaveOptions = {}) => {
      const root = rootRef.current;
      const entry = selectedRef.current;
      const current = noteRef.current;
      if (!root || entry?.entryType !== 'markdown' || current.loadError !== null) return false;
      if (lostRef.current === root) {
        setErrorText(LOST_VAULT_SAVE_TEXT);
        return false;
      }
      const body = current.editorText;
      const noteKey = `${root}\n${entry.relativePath}`;
      const asksLong = checkNoteIntake(body).kind === 'confirm';
      if (!(asksLong && longNotesAllowed.current.has(noteKey))) {
        if (!(await intake.ensureBodySaveAllowed(body))) {
          if (asksLong) setStatusText(LONG_NOTE_NOT_SAVED);
          return false;
        }
        if (asksLong) longNotesAllowed.current.add(noteKey);
      }
      const notice = largeNoteSavedNotice(body);
      const fullText = joinFrontMatter(current.frontMatterYaml, body);
      setSaving(true);
      savingRef.current = true;
      const saved = async (status: string, stamp: string | null) => {
        setNote((n) => ({ ...n, savedBody: body, stamp }));
        setErrorText(null);
        setStatusText(status);
        // Only this note's entry can have changed (its type or status, say): the rest of the
        // listing, and the tree with it, stays as it is.
        await relistPaths([entry.relativePath]);
        return true;
      };
      let refused = false;
      try {
        const expected = options.overwrite ? null : current.stamp;
        const stamp = await writeNote(root, entry.relativePath, fullText, expected);
        void indexNoteEmbedding(root, entry.relativePath, fullText).catch(() => undefined);
        return await saved(notice ?? 'Saved.', typeof stamp === 'string' ? stamp : null);
      } catch (err) {
        const message = errorMessageText(err);
        // The file holds the text: the edits are saved, and saying so keeps the user from saving
        // again a note that is already on disk. Its stamp is read back for the next save.
        if (wasSavedDespiteBusyIndex(message)) {
          const read = await readStampedNote(root, entry.relativePath).catch(() => null);
          return await saved(message, read?.content === fullText ? read.stamp : null);
        }
        if (isChangedOnDiskRefusal(message)) refused = true;
        else if (isVaultNotAccessibleError(message)) {
          setErrorText(LOST_VAULT_SAVE_TEXT);
          await relist();
        } else setErrorText(noteWriteFailureText(message, 'save', root, entry.relativePath));
        if (!refused) return false;
      } finally {
        setSaving(false);
        savingRef.current = false;
      }
      const disk = await readStampedNote(root, entry.relativePath).catch(() => null);
      return onChangedOnDisk(disk, 'save');
    },
    [rootRef, selectedRef, noteRef, setNote, intake, relist, relistPaths, setErrorText, setStatusText, onChangedOnDisk],
  );

  // The quit question and a closing browser tab ask about these edits before they go.
  useEffect(
    () =>
      registerUnsavedWork({
        unsavedLabel: () => (noteHasUnsavedEdits(selectedRef.current, noteRef.current) ? (selectedRef.current?.name ?? 'The open note') : null),
        save: () => save(),
      }),
    [selectedRef, noteRef, save],
  );

  useEffect(() => {
    if (!active) return;
    const onKey = (e: KeyboardEvent) => {
      if (!isSaveShortcut(e) || !noteHasUnsavedEdits(selectedRef.current, noteRef.current) || savingRef.current) return;
      e.preventDefault();
      void save();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [selectedRef, noteRef, save, active]);

  return { saving, save, isSaving: () => savingRef.current };
}
