// The workspace's side of a vault whose folder has gone: the notice, saving the open note's text
// elsewhere, and closing the vault, asking first when that would lose unsaved text.
import { useRef } from 'react';
import { confirmInPage } from '../../shell/dialogs/pageDialogs';
import { errorMessageText } from '../../shell/errorText';
import type { VaultEntry } from '../vault/vaultTypes';
import { LostVaultNotice, saveNoteCopyAs } from './LostVaultNotice';
import { DISCARD_QUESTION, type OpenNote } from './useOpenNote';

export interface LostVaultInputs {
  lostVaultRoot: string | null;
  closeLostVault(): Promise<unknown>;
  selected: VaultEntry | null;
  note: OpenNote;
  hasUnsavedEdits(): boolean;
  openNoteText(): string;
  relist(): Promise<unknown>;
  setErrorText(message: string | null): void;
  setStatusText(message: string | null): void;
}

export function useLostVaultNotice(inputs: LostVaultInputs) {
  const { selected, note, setErrorText, setStatusText } = inputs;
  // The text last written by "Save as…" while the vault's folder is gone: closing the vault after
  // that loses nothing, so it asks no question.
  const copiedText = useRef<string | null>(null);
  const saveCopyAs = async () => {
    if (selected?.entryType !== 'markdown') return;
    const text = inputs.openNoteText();
    try {
      const path = await saveNoteCopyAs(selected.name, text);
      if (path === null) return;
      copiedText.current = text;
      setErrorText(null);
      setStatusText(`Saved a copy as ${path}.`);
    } catch (err) {
      setErrorText(errorMessageText(err));
    }
  };
  const closeLostVault = async () => {
    const unsaved = inputs.hasUnsavedEdits() && copiedText.current !== inputs.openNoteText();
    if (unsaved && !(await confirmInPage(DISCARD_QUESTION))) return;
    copiedText.current = null;
    await inputs.closeLostVault();
  };
  return inputs.lostVaultRoot ? (
    <LostVaultNotice
      root={inputs.lostVaultRoot}
      unsavedText={inputs.hasUnsavedEdits()}
      onSaveAs={selected?.entryType === 'markdown' && !note.loadError ? () => void saveCopyAs() : undefined}
      onRefresh={() => void inputs.relist()}
      onClose={() => void closeLostVault()}
    />
  ) : null;
}
