// Placeholder: until the pack library lands, no pack has a guided chat.
export type StartPackInChatResult =
  | { ok: true; paths: string[]; starterMessage: string }
  | { ok: false; reason: 'no_vault' | 'no_session' | 'not_installed' };

export async function startPackInChat(vaultRoot: string | null, _packId: string): Promise<StartPackInChatResult> {
  if (!vaultRoot || vaultRoot.trim() === '') return { ok: false, reason: 'no_vault' };
  return { ok: false, reason: 'no_session' };
}
