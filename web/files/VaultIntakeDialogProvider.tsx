// Placeholder for the provider of the vault intake dialog; it provides nothing yet.
import type { ReactNode } from 'react';

export function VaultIntakeDialogProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
