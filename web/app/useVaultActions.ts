// The frame's steps that change the vault's files and then list them again: the bulk import,
// a chat saved into the vault, a quick capture, and the packs installed at onboarding.
import { useCallback } from 'react';
import { indexNoteEmbeddings } from '../files/embeddings/indexNoteEmbeddings';
import type { VaultState } from '../files/vault/useVaultState';
import { errorMessageText } from '../shell/errorText';
import type { ToastTone } from '../shell/toastTone';

type VaultSteps = Pick<VaultState, 'refreshFiles' | 'clearPendingMemoryPacksOnboarding' | 'bulkImportMarkdownFromFolder'>;

export function useVaultActions(vault: VaultSteps, vaultRoot: string | null, showToast: (text?: string | null, tone?: ToastTone) => void) {
  const { refreshFiles, clearPendingMemoryPacksOnboarding, bulkImportMarkdownFromFolder } = vault;

  const onBulkImport = useCallback(async () => {
    let imported: number;
    try {
      imported = await bulkImportMarkdownFromFolder();
    } catch (err) {
      showToast(errorMessageText(err), 'error');
      return;
    }
    if (imported <= 0) showToast('Bulk import skipped (cancelled or no .md files in that folder top level).');
    else showToast(`Imported ${imported} Markdown ${imported === 1 ? 'file' : 'files'} from disk.`, 'success');
  }, [bulkImportMarkdownFromFolder, showToast]);

  const relist = useCallback(() => void refreshFiles().catch(() => undefined), [refreshFiles]);

  const onVaultAfterClassifiedSave = useCallback(
    (paths: string[]) => {
      if (vaultRoot && paths.length > 0) void indexNoteEmbeddings(vaultRoot, paths).catch(() => undefined);
      relist();
    },
    [vaultRoot, relist],
  );

  const onQuickCaptureSaved = useCallback(
    (message: string) => {
      showToast(message, 'success');
      relist();
    },
    [showToast, relist],
  );

  const onPackOnboardingInstalled = useCallback(
    (message: string) => {
      showToast(message, 'success');
      clearPendingMemoryPacksOnboarding();
      relist();
    },
    [showToast, clearPendingMemoryPacksOnboarding, relist],
  );

  return { onBulkImport, relist, onVaultAfterClassifiedSave, onQuickCaptureSaved, onPackOnboardingInstalled };
}
