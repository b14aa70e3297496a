// The texts of pack installs: outcomes, the onboarding's summary and the re-install question.
import { backEndTexts } from '../shell/commands';

const files = (n: number) => `${n} file${n === 1 ? '' : 's'}`;

export function installOutcomeMessage(label: string, filesAdded: number, wasInstalled: boolean): string {
  if (wasInstalled) return filesAdded > 0 ? `${label}: re-installed (${files(filesAdded)}).` : `${label}: re-installed.`;
  return filesAdded > 0 ? `${label}: added ${files(filesAdded)}.` : `${label}: already up to date.`;
}

const DOWNLOAD_LEAD = backEndTexts.downloadFailedLead;

/** A failed install named by its kit, with what the user can do about it. */
export function installFailureMessage(label: string, message: string): string {
  if (message.startsWith(DOWNLOAD_LEAD)) {
    const cause = message.slice(DOWNLOAD_LEAD.length).trim();
    return `${label} could not be downloaded${cause === '' ? '' : ` (${cause})`}. Check your internet connection and press Install again; if it still fails, the pack may be unavailable for now, so try again later.`;
  }
  return `${label} could not be installed: ${message}`;
}

export function onboardingInstalledMessage(total: number): string {
  return total > 0 ? `Memory packs installed (${total} new file${total === 1 ? '' : 's'}).` : 'Memory packs installed.';
}

/**
 * A forced re-install deletes the pack folder, the user's filled outputs and added notes with
 * it, so it is asked for first. The answer may come as a promise (the desktop window's confirm).
 */
export async function confirmReinstall(label: string): Promise<boolean> {
  const answer: unknown = await Promise.resolve(
    window.confirm(`Re-install ${label}? Every note in its pack folder is replaced, and notes you added there are deleted.`),
  );
  return answer === true;
}
