// Holds the one pending intake notice and shares the operations that ask it with everything that
// saves a note body. A notice replaced before it is answered settles its caller as closed, so no
// caller waits for ever.
import { createContext, useCallback, useContext, useMemo, useRef, useState, type ReactNode } from 'react';
import { VaultIntakeDialog } from './IntakeDialogs';
import { checkNoteIntake } from './noteIntake';

export interface VaultIntakeDialogApi {
  alertIntakeNotice(message: string): Promise<void>;
  confirmIntakeNotice(message: string): Promise<boolean>;
  ensureBodySaveAllowed(body: string): Promise<boolean>;
}

interface PendingNotice {
  kind: 'alert' | 'confirm';
  message: string;
  settle(confirmed: boolean): void;
}

const VaultIntakeContext = createContext<VaultIntakeDialogApi | null>(null);

export function VaultIntakeDialogProvider({ children }: { children: ReactNode }) {
  const [pending, setPending] = useState<PendingNotice | null>(null);
  const pendingRef = useRef<PendingNotice | null>(null);

  const show = useCallback((kind: 'alert' | 'confirm', message: string) => {
    return new Promise<boolean>((resolve) => {
      pendingRef.current?.settle(false);
      const notice: PendingNotice = {
        kind,
        message,
        settle: (confirmed) => {
          if (pendingRef.current === notice) {
            pendingRef.current = null;
            setPending(null);
          }
          resolve(confirmed);
        },
      };
      pendingRef.current = notice;
      setPending(notice);
    });
  }, []);

  const api = useMemo<VaultIntakeDialogApi>(() => {
    const alertIntakeNotice = async (message: string) => {
      await show('alert', message);
    };
    const confirmIntakeNotice = (message: string) => show('confirm', message);
    const ensureBodySaveAllowed = async (body: string) => {
      const verdict = checkNoteIntake(body);
      if (verdict.kind === 'allow') return true;
      if (verdict.kind === 'confirm') return confirmIntakeNotice(verdict.message);
      await alertIntakeNotice(verdict.message);
      return false;
    };
    return { alertIntakeNotice, confirmIntakeNotice, ensureBodySaveAllowed };
  }, [show]);

  const close = useCallback(() => pendingRef.current?.settle(false), []);
  const confirm = useCallback(() => pendingRef.current?.settle(true), []);

  return (
    <VaultIntakeContext.Provider value={api}>
      {children}
      <VaultIntakeDialog
        open={pending !== null}
        mode={pending?.kind === 'confirm' ? 'confirm' : 'alert'}
        message={pending?.message ?? ''}
        onClose={close}
        onConfirm={confirm}
      />
    </VaultIntakeContext.Provider>
  );
}

export function useVaultIntakeDialog(): VaultIntakeDialogApi {
  const api = useContext(VaultIntakeContext);
  if (!api) throw new Error('useVaultIntakeDialog must be used within VaultIntakeDialogProvider');
  return api;
}
