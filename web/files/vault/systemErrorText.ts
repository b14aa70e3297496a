// The common failures the system reports in its own words ("Read-only file system (os error
// 30)") said as sentences: what went wrong and what to do about it. The system's text stays at
// the end, as a detail for whoever has to look further.
import { backEndTexts } from '../../shell/commands';

interface SystemFailure {
  /** The program's own words before the system's, without the colon ("Could not move"). */
  lead: string;
  /** The system's message ("Read-only file system"). */
  system: string;
  code: number;
}

const escaped = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// A message that ends in the system's text and code, after the program's own words and a colon.
const SYSTEM_TEXT = new RegExp(`^(?:([\\s\\S]*): )?([^:]+?)${escaped(backEndTexts.osErrorOpening)}(\\d+)${escaped(backEndTexts.osErrorClosing)}\\s*$`);

function systemFailureOf(message: string): SystemFailure | null {
  const m = SYSTEM_TEXT.exec(message);
  return m ? { lead: m[1] ?? '', system: m[2], code: Number(m[3]) } : null;
}

/** The sentence for a failure code the user can act on, or null for the others. */
function sentenceFor(code: number, folder: string | null): string | null {
  const where = folder ? `the folder ${folder}` : 'the vault folder';
  switch (code) {
    case 30: // EROFS
      return `The drive that holds ${where} is read-only, so nothing can be written there. Make it writable, or keep your notes on another drive.`;
    case 28: // ENOSPC
      return 'The drive is full. Free some space on it, then try again.';
    case 13: // EACCES
    case 1: // EPERM
      return `Quillstack is not allowed to change ${where}. Allow writing to it (check its permissions), then try again.`;
    case 2: // ENOENT
      return 'The file or folder was not found: it may have been moved, renamed or deleted outside Quillstack. Refresh the list, then try again.';
    default:
      return null;
  }
}

/**
 * The message with a common system failure said as a sentence after the program's own words (or
 * `lead` in their place), the system's text kept as a detail; any other message as it is.
 */
export function systemErrorText(message: string, options: { lead?: string; folder?: string } = {}): string {
  const failure = systemFailureOf(message);
  const sentence = failure && sentenceFor(failure.code, options.folder ?? null);
  if (!failure || !sentence) return message;
  const lead = options.lead ?? failure.lead;
  return `${lead ? `${lead}. ` : ''}${sentence} (System message: ${failure.system}, os error ${failure.code}.)`;
}
