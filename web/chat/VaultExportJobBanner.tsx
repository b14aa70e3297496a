// Placeholder save-to-vault banner: no job runs yet, so it draws nothing, as it does while idle.
export interface VaultExportJobBannerProps {
  onReviewAndSave(): void;
  onToast(message: string): void;
}

export function VaultExportJobBanner(_props: VaultExportJobBannerProps) {
  return null;
}
