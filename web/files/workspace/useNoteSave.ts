// Saving the open note: from the editor, with Ctrl+S while the workspace is shown, and when the
// quit question or a closing tab asks for its edits.
import { useCallback, useEffect, useRef, useState } from 'react';
import { callCommand } from '../../shell/callCommand';
import { registerUnsavedWork } from '../../shell/unsavedWork';
import { errorMessageText } from '../../shell/errorText';
import { indexNoteEmbedding } from '../embeddings/embeddingClient';
import { isSaveShortcut } from '../editor/editorEdits';
import { largeNoteSavedNotice } from '../intake/noteIntake';
import { useVaultIntakeDialog } from '../intake/VaultIntakeDialogProvider';
import { joinFrontMatter } from '../notes/noteText';
import { isVaultNotAccessibleError } from '../vault/useVaultListing';
import { noteWriteFailureText, wasSavedDespiteBusyIndex } from '../vault/writeRefusal';
import { noteHasUnsavedEdits, type OpenNoteHost } from './openNoteModel';
import type { OpenNoteState } from './useOpenNoteState';

export function useNoteSave(state: OpenNoteState, host: Pick<OpenNoteHost, 'active' | 'relist' | 'relistPaths' | 'setErrorText' | 'setStatusText'>) {
  const { rootRef, selectedRef, noteRef, setNote } = state;
  const { active, relist, relistPaths, setErrorText, setStatusText } = host;
  const intake = useVaultIntakeDialog();
  const [saving, setSaving] = useState(false);

  const save = useCallback(async () => {
    const root = rootRef.current;
    const entry = selectedRef.current;
    const current = noteRef.current;
    if (!root || entry?.entryType !== 'markdown' || current.loadError !== null) return false;
    const body = current.editorText;
    if (!(await intake.ensureBodySaveAllowed(body))) return false;
    const notice = largeNoteSavedNotice(body);
    const fullText = joinFrontMatter(current.frontMatterYaml, body);
    setSaving(true);
    const saved = async (status: string) => {
      setNote((n) => ({ ...n, savedBody: body }));
      setErrorText(null);
      setStatusText(status);
      // Only this note's entry can have changed (its type or status, say): the rest of the
      // listing, and the tree with it, stays as it is.
      await relistPaths([entry.relativePath]);
      return true;
    };
    try {
      await callCommand('write_vault_markdown_file', { vaultRoot: root, relativePath: entry.relativePath, content: fullText });
      void indexNoteEmbedding(root, entry.relativePath, fullText).catch(() => undefined);
      return await saved(notice ?? 'Saved.');
    } catch (err) {
      // A folder that has gone is said once, by the listing, with what to do about the text.
      const message = errorMessageText(err);
      // The file holds the text: the edits are saved, and saying so keeps the user from saving
      // again a note that is already on disk.
      if (wasSavedDespiteBusyIndex(message)) return await saved(message);
      if (isVaultNotAccessibleError(message)) await relist();
      else setErrorText(noteWriteFailureText(message, 'save', root, entry.relativePath));
      return false;
    } finally {
      setSaving(false);
    }
  }, [rootRef, selectedRef, noteRef, setNote, intake, relist, relistPaths, setErrorText, setStatusText]);

  // The quit question and a closing browser tab ask about these edits before they go.
  useEffect(
    () =>
      registerUnsavedWork({
        unsavedLabel: () => (noteHasUnsavedEdits(selectedRef.current, noteRef.current) ? (selectedRef.current?.name ?? 'The open note') : null),
        save,
      }),
    [selectedRef, noteRef, save],
  );

  const savingRef = useRef(saving);
  savingRef.current = saving;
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

  return { saving, save };
}
