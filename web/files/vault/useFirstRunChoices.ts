// The first-run screen's ways to a vault: the recommended folder, an empty folder made a vault, an
// existing vault opened, and asking again for the default path. A new vault may bring a welcome
// note to open and the memory packs' onboarding to show.
import { useCallback, useState } from 'react';
import { errorMessageText } from '../../shell/errorText';
import type { VaultRun } from './vaultRun';
import type { PreparedVault } from '../../shell/commands';

export type { PreparedVault };

export function useFirstRunChoices(
  run: VaultRun,
  setError: (message: string | null) => void,
  openRoot: (root: string) => void,
  setSuggestedDefaultPath: (path: string) => void,
) {
  const [vaultPickError, setVaultPickError] = useState<string | null>(null);
  const [pendingWelcomeRelativePath, setPendingWelcome] = useState<string | null>(null);
  const [pendingMemoryPacksOnboarding, setPendingOnboarding] = useState(false);

  const applyPreparedVault = useCallback(
    (prepared: PreparedVault) => {
      openRoot(prepared.vaultRoot);
      const welcome = prepared.welcomeRelativePath?.trim() || null;
      setPendingWelcome(welcome);
      setPendingOnboarding(welcome !== null);
    },
    [openRoot],
  );

  // The recommended folder and the retry clear both messages first, and their failure is the
  // screen's error line, not the pick's.
  const attempt = useCallback(
    async (step: () => Promise<void>) => {
      setError(null);
      setVaultPickError(null);
      try {
        await step();
      } catch (err) {
        setError(errorMessageText(err));
      }
    },
    [setError],
  );

  const createRecommendedFolder = useCallback(
    () => attempt(async () => applyPreparedVault(await run<PreparedVault>('init_default_vault'))),
    [attempt, run, applyPreparedVault],
  );

  // Both first-run folder choices: the user picks a folder, `prepare` has the back end make it a
  // vault, and `open` opens what it answers. A cancelled pick does nothing; a failure shows under
  // the choices.
  const pickAndPrepareFolder = useCallback(
    async <T>(prepare: 'prepare_empty_vault' | 'prepare_existing_vault', open: (prepared: T) => void) => {
      setVaultPickError(null);
      setError(null);
      try {
        const picked = await run<string | null>('pick_vault_folder');
        if (!picked || picked.trim() === '') return;
        open(await run<T>(prepare, { vaultRoot: picked }));
      } catch (err) {
        setVaultPickError(errorMessageText(err));
      }
    },
    [run, setError],
  );

  const chooseEmptyLibraryFolder = useCallback(
    () => pickAndPrepareFolder<PreparedVault>('prepare_empty_vault', applyPreparedVault),
    [pickAndPrepareFolder, applyPreparedVault],
  );
  const chooseExistingLibraryFolder = useCallback(() => pickAndPrepareFolder<string>('prepare_existing_vault', openRoot), [pickAndPrepareFolder, openRoot]);

  const retrySuggestDefaultVault = useCallback(
    () => attempt(async () => setSuggestedDefaultPath(await run<string>('get_default_vault_path'))),
    [attempt, run, setSuggestedDefaultPath],
  );

  const clearVaultPickError = useCallback(() => setVaultPickError(null), []);
  const clearPendingWelcomeOpen = useCallback(() => setPendingWelcome(null), []);
  const clearPendingMemoryPacksOnboarding = useCallback(() => setPendingOnboarding(false), []);

  return {
    vaultPickError,
    pendingWelcomeRelativePath,
    clearPendingWelcomeOpen,
    pendingMemoryPacksOnboarding,
    clearPendingMemoryPacksOnboarding,
    createRecommendedFolder,
    chooseEmptyLibraryFolder,
    chooseExistingLibraryFolder,
    clearVaultPickError,
    retrySuggestDefaultVault,
  };
}
