// The attached notes a send carries: the strongest-ranked within the cap, read from the vault.
import { readMaxContextFiles } from '../settings/chatPreferences';
import { pickContextPathsForSend } from '../core/chatSessionModel';
import type { ChatWorkspaceProps } from '../core/chatWorkspaceView';
import { readChatContextFiles } from '../context/contextFiles';
import type { ContextFile } from '../gateway/gatewayClient';

const NO_VAULT_LINE = 'Choose a library folder in Settings before sending with vault context.';

/**
 * The paths a send carries. A cap that leaves notes out is announced once for each choice it
 * makes, not again on every send that makes the same one.
 */
export function contextPicker(): (host: ChatWorkspaceProps) => string[] {
  let lastAnnouncedChoice: string | null = null;
  return (host) => {
    const pick = pickContextPathsForSend({
      vaultRoot: host.vaultRoot,
      paths: host.rankedContextPaths,
      scores: host.rankedContextScores,
      cap: readMaxContextFiles(),
      lastAnnouncedKey: lastAnnouncedChoice,
    });
    if (pick.notice) {
      lastAnnouncedChoice = pick.choiceKey;
      host.onContextCapToast(pick.notice);
    }
    return pick.paths;
  };
}

/** The attached notes' text, or a message saying why the send cannot carry them. */
export async function contextForSend(host: ChatWorkspaceProps, paths: string[]): Promise<{ files?: ContextFile[] } | { failed: string }> {
  if (host.rankedContextPaths.length > 0 && !host.vaultRoot) return { failed: NO_VAULT_LINE };
  if (!host.vaultRoot || paths.length === 0) return {};
  const read = await readChatContextFiles({ vaultRoot: host.vaultRoot, relativePaths: paths });
  if (!read.ok) return { failed: read.message };
  const files = read.files.filter((f) => f.content.trim() !== '');
  return files.length > 0 ? { files } : {};
}
