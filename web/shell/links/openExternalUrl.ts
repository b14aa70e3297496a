import { isDesktopShell } from '../window/platform';

export async function openExternalUrl(url: string): Promise<void> {
  if (isDesktopShell()) {
    const { openUrlWithSystem } = await import('./linkOpener');
    await openUrlWithSystem(url);
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}
