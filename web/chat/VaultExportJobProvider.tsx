// Placeholder for the provider of the save-to-vault job; no job can run yet.
import type { ReactNode } from 'react';

export function VaultExportJobProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
