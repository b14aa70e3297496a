// What the chat workspace shows and what its host hands it. The view is one record kept in an
// external store (see shell/viewStore.ts): each change is a new snapshot, and every asynchronous step
// reads the latest one instead of the one of the render that started it. The thread on screen is
// not kept here: it is the shown chat's runtime record (see chatRuntimes.ts).
import type { VaultPromptOutputPreset, VaultPromptTemplate, VaultTaxonomyCategory } from '../../catalogues/catalogueTypes';
import type { SemanticStrictness, VaultEntry } from '../../files/vault/vaultTypes';
import type { ChatHistorySessionSummary } from './chatHistoryClient';
import { readChatRailOpen, readNewChatDefaults } from '../settings/chatPreferences';
import type { ChatSettings } from './chatSessionModel';
import type { GatewayHttpError } from '../gateway/gatewayClient';
import type { ShowToast } from '../../shell/toastTone';

/**
 * A text another feature hands to a new chat. With `contextPaths` the new chat attaches exactly
 * those notes; without, it keeps the notes attached now.
 */
export interface HandedOverDraft {
  text: string;
  contextPaths?: readonly string[];
  contextScores?: Record<string, number>;
}

export interface ChatWorkspaceProps {
  embedded: boolean;
  open: boolean;
  onClose(): void;
  vaultRoot: string | null;
  rankedContextPaths: string[];
  rankedContextScores: Record<string, number>;
  onContextCapToast: ShowToast;
  onCopyToast: ShowToast;
  vaultTaxonomy: VaultTaxonomyCategory[];
  vaultPromptOutputPresets: VaultPromptOutputPreset[];
  vaultPromptTemplates: VaultPromptTemplate[];
  pendingComposerDraft: HandedOverDraft | null;
  onConsumedComposerDraft(): void;
  vaultEntries: VaultEntry[];
  semanticStrictness: SemanticStrictness;
  showSemanticDebugScores: boolean;
  showSearchMatchBadges: boolean;
  semanticThresholdBias: number;
  semanticMaxExpansion: number;
  onSyncSessionContextToFiles(paths: string[], scores: Record<string, number>): void;
  onNewChatClearVaultContext(): void;
  onVaultAfterClassifiedSave(paths: string[]): void;
  onRefreshVaultTaxonomy(): Promise<void>;
  onRegisterVaultExportReview(handler: (() => void) | null): void;
  onStartMemoryPackInChat(packId: string): void;
}

export type DisplaySettings = Omit<ChatSettings, 'contextPaths'>;

/** The classified-save dialog, opened for a chat's reviewed summary or for one message. */
export interface SaveDialogState {
  purpose: 'export' | 'message';
  /** The chat a reviewed summary belongs to; it is the one marked as saved and closed. */
  sessionId?: string;
  body: string;
  title?: string;
  category?: string;
  tagsComma?: string;
  notice?: string;
  key: number;
}

/**
 * A chat chosen in the rail (or next after a close) whose session is still being read. It is the
 * active chat from the click on, so what is typed and sent belongs to it; the previous thread
 * stays shown until the read is in.
 */
export interface OpeningChat {
  id: string;
  /** The chat that was active before, made active again should the read fail. */
  prev: string | null;
  /** The chat's draft when this run already knows it; null until its stored draft is read. */
  knownDraft: string | null;
  /** Text typed for it before another chat was chosen in its place, kept as its draft. */
  typedBeforeLeaving: string | null;
  done: Promise<void>;
}

export interface WorkspaceView {
  tabs: string[];
  activeId: string | null;
  opening: OpeningChat | null;
  /** True between leaving a chat for a new one and the new one being current. */
  between: boolean;
  composer: string;
  settings: DisplaySettings;
  openSessions: ChatHistorySessionSummary[];
  /** Counts the asks for a fresh open-sessions list; each change loads it again. */
  openSessionsAsked: number;
  errorLine: string | null;
  gatewayError: GatewayHttpError | null;
  busy: string | null;
  railOpen: boolean;
  closeTarget: string | null;
  composerCopied: boolean;
  copiedMessageKey: string | null;
  copyMenu: { text: string; key: string } | null;
  /** Stops the work under the busy overlay, when it can be stopped. */
  busyCancel: (() => void) | null;
  compressOpen: boolean;
  notices: { bannerDismissed: boolean; dialogDismissed: boolean };
  /** Per chat, the thread's size when the user last answered "Please compress this chat". */
  longDialogAnswered: ReadonlyMap<string, number>;
  saveDialog: SaveDialogState | null;
}

export const SIGN_IN_LINE = 'Sign in to use AI chat. Open Settings → Account.';
export const SAVE_BUSY_TOOLTIP = 'A vault summary is already in progress. Please wait until it completes.';

export const noop = () => undefined;

export function failureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  return typeof failure === 'string' ? failure : String(failure);
}

export function displayOf(settings: ChatSettings): DisplaySettings {
  const { contextPaths: _paths, ...display } = settings;
  return display;
}

export function initialView(): WorkspaceView {
  const defaults = readNewChatDefaults();
  return {
    tabs: [],
    activeId: null,
    opening: null,
    between: false,
    composer: '',
    settings: {
      mode: defaults.mode,
      tone: defaults.tone,
      templateStableKey: defaults.templateStableKey,
      webSearchPref: defaults.webSearchPref,
      richReplies: defaults.richReplies,
      renderMarkdown: defaults.renderMarkdown,
    },
    openSessions: [],
    openSessionsAsked: 0,
    errorLine: null,
    gatewayError: null,
    busy: null,
    railOpen: readChatRailOpen(),
    closeTarget: null,
    composerCopied: false,
    copiedMessageKey: null,
    copyMenu: null,
    busyCancel: null,
    compressOpen: false,
    notices: { bannerDismissed: false, dialogDismissed: false },
    longDialogAnswered: new Map(),
    saveDialog: null,
  };
}
