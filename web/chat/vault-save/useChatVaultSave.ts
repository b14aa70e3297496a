// Saving into the vault: a chat's summary through the export job (reviewed in the classified-save
// dialog, or saved silently), after which the chat is marked with its note and closed; and one
// message saved as a note of its own.
import { useEffect, useRef, useState } from 'react';
import { automationClient } from '../../catalogues/automation/automationClient';
import type { SavedNote } from '../../files/dialogs/savedNote';
import { firstHeading } from '../../files/notes/noteText';
import { callCommand } from '../../shell/callCommand';
import { chatTabLabel } from '../core/chatSessionModel';
import { SAVE_BUSY_TOOLTIP, type SaveDialogState } from '../core/chatWorkspaceView';
import type { ChatCore } from '../core/useChatCore';
import { shownChatId, shownThread } from '../core/chatRuntimes';
import type { ChatTabs } from '../tabs/useChatTabs';
import { useVaultExportJob, type VaultExportJobApi } from './VaultExportJobProvider';
import { runVaultSaveJob } from './vaultSaveRun';
import type { ShowToast } from '../../shell/toastTone';

export interface ChatVaultSave {
  /** Starts the summary job for a chat, the active one unless another is named. */
  startVaultSave(options?: { sessionId?: string }): void;
  openVaultExportReview(): Promise<void>;
  openMessageVaultSave(text: string): void;
  onSaveDialogSaved(relativePath: string, touchedPaths: string[]): void;
  closeSaveDialog(): void;
  /** A chat's label in the rail, or "Chat" when it is not listed. */
  sessionLabel(id: string): string;
}

const slashed = (path: string) => path.replace(/\\/g, '/');

export function chatVaultSaveOperations(core: ChatCore, tabs: ChatTabs, exportJob: { readonly current: VaultExportJobApi }): ChatVaultSave {
  const { store } = core;
  /** The chat the running or reviewed save belongs to. */
  let savingSessionId: string | null = null;
  let saveDialogKey = 0;
  const toast: ShowToast = (text, tone) => core.host.current.onCopyToast(text, tone);

  const sessionLabel = (id: string) => {
    const summary = core.summaries.get(id) ?? core.view.openSessions.find((s) => s.id === id);
    return summary ? chatTabLabel(summary) : 'Chat';
  };

  const openSaveDialog = (dialog: Omit<SaveDialogState, 'key'>) => {
    saveDialogKey += 1;
    core.update({ saveDialog: { ...dialog, key: saveDialogKey } });
  };

  const closeSaveDialog = () => {
    core.update({ saveDialog: null });
  };

  /** The message typed in a chat and not sent, wherever it is kept while the chat is not shown. */
  const unsentDraftOf = async (id: string): Promise<string> => {
    const view = core.view;
    if (view.activeId === id && !view.between && !view.opening) return view.composer;
    const cached = core.draftCache.get(id);
    if (cached !== undefined) return cached;
    try {
      return (await store.getSession(id)).composerDraft ?? '';
    } catch {
      return '';
    }
  };

  /**
   * A saved chat closes, and its unsent message would go with it; it is put, in plain sight, into
   * the empty chat that took the saved one's place, or into a new chat.
   */
  const keepUnsentDraft = async (text: string) => {
    const view = core.view;
    const emptyChat = view.activeId !== null && !view.between && !view.opening && shownThread(core).length === 0 && view.composer.trim() === '';
    if (emptyChat) core.setComposerByWorkspace(text);
    else await tabs.newChat({ composerText: text });
    const id = core.view.activeId;
    if (id === null) return;
    core.draftCache.set(id, core.view.composer);
    await core.storeDraft(id, core.view.composer);
  };

  const finishVaultSave = async (relativePath: string, touchedPaths: string[], { bumpManualCounter = false, skipDefaultToast = false } = {}) => {
    const id = savingSessionId;
    if (!id || !core.desktop) {
      closeSaveDialog();
      return;
    }
    savingSessionId = null;
    const path = slashed(relativePath);
    const vaultRoot = core.host.current.vaultRoot;
    if (bumpManualCounter && vaultRoot) {
      try {
        await automationClient.incrementManualClassifiedSaveCount(vaultRoot);
      } catch {
        // The counter only unlocks silent saving; the note is written either way.
      }
    }
    try {
      const draft = await unsentDraftOf(id);
      const unsent = draft.trim() === '' ? '' : draft;
      await store.updateSessionMeta(id, { vaultExportRelpath: path });
      await tabs.closeChatTab(id);
      core.host.current.onVaultAfterClassifiedSave(touchedPaths);
      if (unsent !== '') {
        await keepUnsentDraft(unsent);
        toast(`Saved chat to vault: ${path}. Your unsent message is in the chat shown now.`, 'success');
      } else if (!skipDefaultToast) toast(`Saved chat to vault: ${path}`, 'success');
    } catch (failure) {
      core.showError(failure);
    } finally {
      closeSaveDialog();
    }
  };

  const startVaultSave = ({ sessionId }: { sessionId?: string } = {}) => {
    const host = core.host.current;
    const job = exportJob.current;
    const vaultRoot = host.vaultRoot;
    if (!vaultRoot || !core.desktop || core.generating.isGenerating(core.view.activeId) || job.isBusy) return;
    const accessToken = core.token.current;
    if (!accessToken) {
      core.showError('Sign in to save to vault.');
      return;
    }
    const id = sessionId ?? (core.view.between ? null : core.view.activeId);
    if (!id) {
      core.showError('No chat session to attach this save to.');
      return;
    }
    const label = sessionLabel(id);
    // The chat is remembered only once the job is really started: a refused start must not
    // redirect the running job's save to another chat.
    const started = job.startExport({
      sessionId: id,
      sessionLabel: label,
      onStarted: () => {
        savingSessionId = id;
        toast("Summarizing your chat… We'll notify you when it's ready to review.");
      },
      run: (context) =>
        runVaultSaveJob(
          {
            sessionId: id,
            sessionLabel: label,
            accessToken,
            vaultRoot,
            vaultTaxonomy: host.vaultTaxonomy,
            shownMessages: () => (core.isCurrentChat(id) && shownChatId(core.view) === id ? shownThread(core) : null),
            getSession: (sid) => store.getSession(sid),
            saveClassified: (args) => callCommand<'save_classified_vault_markdown', SavedNote>('save_classified_vault_markdown', { ...args }),
            markReady: job.markReady,
            holdsUnsentDraft: async () => (await unsentDraftOf(id)).trim() !== '',
            finishSilentSave: (saved) => {
              savingSessionId = id;
              return finishVaultSave(saved.relativePath, saved.touchedPaths, { skipDefaultToast: true });
            },
            onRefreshVaultTaxonomy: () => core.host.current.onRefreshVaultTaxonomy(),
            onToast: toast,
          },
          context,
        ),
    });
    if (!started) toast(SAVE_BUSY_TOOLTIP, 'error');
  };

  const openVaultExportReview = async () => {
    const ready = exportJob.current.consumeReadyReview();
    if (!ready) return;
    savingSessionId = ready.sessionId;
    const { review } = ready;
    const given = (text: string) => (text.trim() === '' ? undefined : text);
    if (core.view.between || core.view.activeId !== ready.sessionId) {
      try {
        await tabs.switchToTab(ready.sessionId);
      } catch (failure) {
        core.showError(failure);
      }
    }
    openSaveDialog({
      purpose: 'export',
      sessionId: ready.sessionId,
      body: review.body,
      category: given(review.yamlCategory),
      tagsComma: given(review.tagsComma),
      notice: given(review.prefillNotice),
    });
  };

  const openMessageVaultSave = (text: string) => {
    if (!core.host.current.vaultRoot) return;
    openSaveDialog({ purpose: 'message', body: text, title: firstHeading(text)?.trim() || undefined });
  };

  const onSaveDialogSaved = (relativePath: string, touchedPaths: string[]) => {
    const dialog = core.view.saveDialog;
    if (dialog?.purpose === 'export') {
      // A job started while this review was open must not take over the chat it saves.
      savingSessionId = dialog.sessionId ?? null;
      void finishVaultSave(relativePath, touchedPaths, { bumpManualCounter: true });
      return;
    }
    core.host.current.onVaultAfterClassifiedSave(touchedPaths);
    toast(`Saved to vault: ${slashed(relativePath)}`, 'success');
    closeSaveDialog();
  };

  return { startVaultSave, openVaultExportReview, openMessageVaultSave, onSaveDialogSaved, closeSaveDialog, sessionLabel };
}

export function useChatVaultSave(core: ChatCore, tabs: ChatTabs): ChatVaultSave & { exportJob: VaultExportJobApi } {
  const exportJob = useVaultExportJob();
  const exportJobRef = useRef(exportJob);
  exportJobRef.current = exportJob;
  // Made once: the operations keep which chat the running or reviewed save belongs to.
  const [operations] = useState(() => chatVaultSaveOperations(core, tabs, exportJobRef));

  const { onRegisterVaultExportReview } = core.host.current;
  const { openVaultExportReview } = operations;
  useEffect(() => {
    onRegisterVaultExportReview(() => void openVaultExportReview());
    return () => onRegisterVaultExportReview(null);
  }, [onRegisterVaultExportReview, openVaultExportReview]);

  return { ...operations, exportJob };
}
