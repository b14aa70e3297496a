// The offer, after a note's rename, to make the title in its details match the new file name. It
// lasts while its note stays open (or, for a note renamed while another was open, until the user
// opens something else); once another entry is opened it is gone.
import { useRef, useState, type ReactNode, type RefObject } from 'react';
import { callCommand } from '../../shell/callCommand';
import { errorMessageText } from '../../shell/errorText';
import { useVaultIntakeDialog } from '../intake/VaultIntakeDialogProvider';
import { splitFrontMatter } from '../notes/noteText';
import { RetitleOffer } from './TreeDialogs';
import type { FilesOperationsHost } from './operationsHost';

export interface RetitleRequest {
  path: string;
  title: string;
}

export function useRetitleOffer(hostRef: RefObject<FilesOperationsHost>, vaultRoot: string | null, openNotePath: string | null) {
  const { ensureBodySaveAllowed } = useVaultIntakeDialog();
  const vaultRef = useRef(vaultRoot);
  vaultRef.current = vaultRoot;
  const [offer, setOffer] = useState<RetitleRequest | null>(null);
  const [offerBusy, setOfferBusy] = useState(false);
  const [seenOpenPath, setSeenOpenPath] = useState(openNotePath);
  if (seenOpenPath !== openNotePath) {
    setSeenOpenPath(openNotePath);
    if (offer && offer.path !== openNotePath) setOffer(null);
  }

  const updateTitle = async () => {
    if (!offer || !vaultRoot) return;
    const h = hostRef.current;
    const root = vaultRoot;
    setOfferBusy(true);
    try {
      const isOpen = h.openNotePath === offer.path;
      let fullContent: string;
      if (isOpen) {
        fullContent = h.openNoteText();
        // The editor's unsaved edits are written with the title, so they pass the save check.
        if (h.openNoteDirty() && !(await ensureBodySaveAllowed(splitFrontMatter(fullContent).body))) return;
      } else {
        fullContent = await callCommand('read_vault_markdown_file', { vaultRoot: root, relativePath: offer.path });
      }
      await callCommand('patch_vault_markdown_title', { vaultRoot: root, relativePath: offer.path, fullContent, newTitle: offer.title });
      if (isOpen && vaultRef.current === root) await h.reloadOpenNote();
      setOffer(null);
      h.showStatus('Title in file details updated to match the file name.');
      await h.refresh();
    } catch (e) {
      h.showError(errorMessageText(e));
    } finally {
      setOfferBusy(false);
    }
  };

  const retitleOffer: ReactNode = offer ? (
    <RetitleOffer title={offer.title} busy={offerBusy} onUpdate={() => void updateTitle()} onDismiss={() => setOffer(null)} />
  ) : null;

  return { offerRetitle: setOffer, retitleOffer };
}
