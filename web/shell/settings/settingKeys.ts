// Every settings key with its earlier keys, in the order they are tried.

const EARLIER_PREFIXES = ['mirrowen.', 'murrowen.', 'quorVale.'] as const;

function usualEarlierKeys(name: string): string[] {
  return EARLIER_PREFIXES.map((prefix) => prefix + name);
}

function setting(name: string, earlierKeys: readonly string[] = usualEarlierKeys(name)) {
  return { key: `quillstack.${name}`, earlierKeys } as const;
}

export const SETTING = {
  theme: setting('theme'),
  workspaceMode: setting('workspaceMode'),
  updateDismissedVersion: setting('updateDismissedVersion', ['mirrowen.updateDismissedVersion']),
  saveFolderRoot: setting('saveFolderRoot', [...usualEarlierKeys('saveFolderRoot'), 'quorVale.vaultRoot']),
  vaultRecents: setting('vaultRecents'),
  semanticStrictness: setting('semanticStrictness'),
  semanticDebugScores: setting('semanticDebugScores'),
  searchMatchBadges: setting('searchMatchBadges'),
  semanticThresholdBias: setting('semanticThresholdBias'),
  semanticMaxExpansion: setting('semanticMaxExpansion'),
  showFileIndexMetadata: setting('showFileIndexMetadata', []),
  // The Files sidebar's width came after the earlier names: it has no earlier key.
  filesSidebarWidth: setting('filesSidebarWidth', []),
  chatTone: setting('chatTone'),
  chatRenderMarkdown: setting('chatRenderMarkdown'),
  chatRailOpen: setting('chatRailOpen'),
  chatRichReplies: setting('chatRichReplies'),
  chatMaxContextFiles: setting('chatMaxContextFiles'),
  newChatDefaultMode: setting('newChatDefault.mode'),
  newChatDefaultTemplateStableKey: setting('newChatDefault.templateStableKey'),
  memoryPacksInstalled: setting('memoryPacksInstalled', ['mirrowen.memoryPacksInstalled', 'murrowen.memoryPacksInstalled']),
} as const;

/** Keys scanned, in storage order, when `quillstack.chatTone` holds no tone word. */
export const CHAT_TONE_SCAN_PREFIX = 'quorVale.chatTone.';
