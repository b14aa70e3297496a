// What the frame hands from the Files workspace and the packs to the chat: the notes attached to
// the shown chat, and the texts that open a new chat, a compiled prompt or a pack's guided start.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { CompiledChatPrompt } from '../files/prompt/PromptFlow';
import type { HandedOverDraft } from '../chat/core/chatWorkspaceView';
import type { ToastTone } from '../shell/toastTone';
import type { WorkspaceMode } from '../shell/window/workspaceMode';
import { EMPTY_RANKED_CONTEXT, normalizeRankedContext, type RankedContext, type ScoreMap } from './rankedContext';
import type { ToastTimer } from './toastTimer';

const SIGN_IN_FOR_CHAT = 'Sign in to use AI chat (header → Sign in, or Settings → Account).';
export const KIT_CHAT_AFTER_SIGN_IN = "The kit's chat starts after you sign in (header → Sign in, or Settings → Account).";

/**
 * The notes attached to the shown chat. Only the chat sets them: the matches ticked in the Files
 * search pick notes for a compiled prompt, and a chat's notes change only by what the user does
 * in that chat, so a tick in Files never reaches a chat behind the user's back.
 */
export function useRankedContext() {
  const [ranked, setRanked] = useState<RankedContext>(EMPTY_RANKED_CONTEXT);
  const [rankedResetNonce, setRankedResetNonce] = useState(0);
  const rankedForChat = useMemo(() => normalizeRankedContext(ranked), [ranked]);

  const onSyncSessionContextToFiles = useCallback((paths: string[], scores: ScoreMap) => {
    setRanked({ paths: [...paths], scores: { ...scores } });
  }, []);
  const onNewChatClearVaultContext = useCallback(() => {
    setRanked(EMPTY_RANKED_CONTEXT);
    setRankedResetNonce((n) => n + 1);
  }, []);
  return { rankedForChat, rankedResetNonce, onSyncSessionContextToFiles, onNewChatClearVaultContext };
}

export interface ChatStartsDeps {
  signedIn: boolean;
  vaultRoot: string | null;
  setWorkspaceMode(mode: WorkspaceMode): void;
  /** Closes the Settings dialog, whose pack list started the chat. */
  hideSettings(): void;
  showToast(text?: string | null, tone?: ToastTone): void;
  toastTimer: ToastTimer;
}

/** The texts that open a new chat: a compiled prompt, and a pack's guide started in chat. */
export function useChatStarts({ signedIn, vaultRoot, setWorkspaceMode, hideSettings, showToast, toastTimer }: ChatStartsDeps) {
  const [pendingComposerDraft, setPendingComposerDraft] = useState<HandedOverDraft | null>(null);
  const signedInRef = useRef(signedIn);
  signedInRef.current = signedIn;

  const onAddCompiledPromptToChat = useCallback(
    ({ text, paths, scores }: CompiledChatPrompt) => {
      if (!signedInRef.current) {
        showToast(SIGN_IN_FOR_CHAT);
        return;
      }
      // The notes the prompt draws on go with the new chat as its attached notes, whether they
      // were ticked or are the ranked rows; the prompt itself names them without their text.
      setPendingComposerDraft({ text, contextPaths: paths, contextScores: scores });
      setWorkspaceMode('chat');
      showToast('Compiled prompt added to a new chat. Send when ready.', 'success');
    },
    [setWorkspaceMode, showToast],
  );

  const onStartMemoryPackInChat = useCallback(
    async (packId: string) => {
      if (!signedInRef.current) {
        showToast(SIGN_IN_FOR_CHAT);
        return;
      }
      let result;
      try {
        // The pack reader is fetched on the first start; a file that cannot be loaded fails the
        // start as a pack that cannot be read does.
        const { startPackInChat } = await import('./startPackInChat');
        result = await startPackInChat(vaultRoot, packId);
      } catch {
        return;
      }
      if (!result.ok) {
        if (result.reason === 'not_installed') showToast('Install this pack first, then tap Start in chat again.', 'error');
        else if (result.reason === 'no_vault') showToast('Choose your library folder first.', 'error');
        else showToast('This pack does not have a guided chat yet — open Chat and ask in your own words.', 'error');
        return;
      }
      const scores: ScoreMap = {};
      for (const path of result.paths) scores[path] = 1;
      setPendingComposerDraft({ text: result.starterMessage, contextPaths: result.paths, contextScores: scores });
      hideSettings();
      setWorkspaceMode('chat');
      showToast('Your guide is attached — press Send when you are ready.', 'success');
    },
    [vaultRoot, hideSettings, setWorkspaceMode, showToast],
  );
  const startPack = useCallback((packId: string) => void onStartMemoryPackInChat(packId), [onStartMemoryPackInChat]);
  // Onboarding comes before sign-in: the install's toast stays, says once that the kit's chat
  // waits for the sign-in, and the chat starts when it happens.
  const packAfterSignIn = useRef<string | null>(null);
  const startOnboardedPack = useCallback(
    (packId: string) => {
      if (signedInRef.current) {
        startPack(packId);
        return;
      }
      packAfterSignIn.current = packId;
      const shown = toastTimer.text;
      showToast(shown ? `${shown} ${KIT_CHAT_AFTER_SIGN_IN}` : KIT_CHAT_AFTER_SIGN_IN, shown ? toastTimer.tone : 'info');
    },
    [startPack, showToast, toastTimer],
  );
  useEffect(() => {
    const packId = packAfterSignIn.current;
    if (!signedIn || packId === null) return;
    packAfterSignIn.current = null;
    startPack(packId);
  }, [signedIn, startPack]);
  const onConsumedComposerDraft = useCallback(() => setPendingComposerDraft(null), []);

  return { pendingComposerDraft, onConsumedComposerDraft, onAddCompiledPromptToChat, startPack, startOnboardedPack };
}

/** The chat registers how it opens a saved summary's review; the banner's button asks for it. */
export function useVaultExportReview(setWorkspaceMode: (mode: WorkspaceMode) => void) {
  const vaultExportReview = useRef<(() => void) | null>(null);
  const onRegisterVaultExportReview = useCallback((handler: (() => void) | null) => {
    vaultExportReview.current = handler;
  }, []);
  // The review opens in the chat, so the chat is brought forward first.
  const onReviewAndSave = useCallback(() => {
    setWorkspaceMode('chat');
    vaultExportReview.current?.();
  }, [setWorkspaceMode]);
  return { onRegisterVaultExportReview, onReviewAndSave };
}
