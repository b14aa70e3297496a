// Changes to the open note's file made from outside the editor: its search switch, and its
// details applied in the details dialog (which may also have renamed or moved it). Each reads
// the file again so that the editor shows what is on disk.
import { useCallback, useState } from 'react';
import { callCommand } from '../../shell/callCommand';
import { errorMessageText } from '../../shell/errorText';
import { readStampedNote } from '../vault/noteCommands';
import { indexNoteEmbedding, indexNoteEmbeddings } from '../embeddings/embeddingClient';
import { noteEntryFor, type OpenNoteHost } from './openNoteModel';
import type { OpenNoteState } from './useOpenNoteState';

export function useNoteFileChanges(state: OpenNoteState, host: OpenNoteHost) {
  const { rootRef, selectedRef, setSelected, fillFromDisk } = state;
  const { relist, relistPaths, setErrorText, setStatusText, revealPath, rememberRecent } = host;
  const [searchBusy, setSearchBusy] = useState(false);

  const showError = useCallback((err: unknown) => setErrorText(errorMessageText(err)), [setErrorText]);

  const setSearchable = useCallback(
    async (searchable: boolean) => {
      const root = rootRef.current;
      const entry = selectedRef.current;
      if (!root || !entry) return;
      setSearchBusy(true);
      setErrorText(null);
      try {
        await callCommand('set_vault_markdown_searchable', { vaultRoot: root, relativePath: entry.relativePath, searchable });
        const read = await readStampedNote(root, entry.relativePath);
        if (rootRef.current !== root) return;
        fillFromDisk(read);
        setStatusText(searchable ? 'This file is included in vault search.' : 'Excluded from vault search.');
        void indexNoteEmbedding(root, entry.relativePath, read.content).catch(() => undefined);
        await relistPaths([entry.relativePath]);
      } catch (err) {
        showError(err);
      } finally {
        setSearchBusy(false);
      }
    },
    [rootRef, selectedRef, fillFromDisk, relistPaths, setErrorText, setStatusText, showError],
  );

  const onDetailsApplied = useCallback(
    async (newPath: string, touchedPaths: string[]) => {
      const root = rootRef.current;
      if (!root) return;
      try {
        const read = await readStampedNote(root, newPath);
        if (rootRef.current !== root) return;
        fillFromDisk(read);
        rememberRecent(root, newPath);
        setSelected(noteEntryFor(newPath));
        revealPath(newPath);
        setStatusText('File details saved.');
        if (touchedPaths.length > 0) void indexNoteEmbeddings(root, touchedPaths).catch(() => undefined);
        await relist();
      } catch (err) {
        showError(err);
      }
    },
    [rootRef, setSelected, fillFromDisk, rememberRecent, revealPath, relist, setStatusText, showError],
  );

  return { searchBusy, setSearchable, onDetailsApplied };
}
