// What one save-to-vault job does for a chat: gather its messages, run the summary pipeline, and
// either write the note at once (the silent save) or hand the review to the banner. The silent
// save holds the body to the same intake rules as the review dialog, without asking: a body the
// dialog would refuse or ask about waits for the user's review instead. A silent save that fails
// keeps the summary for that review too.
import type { VaultTaxonomyCategory } from '../../catalogues/catalogueTypes';
import type { SavedNote } from '../../files/dialogs/savedNote';
import { createUnderFreeStem } from '../../files/intake/freeFileName';
import { firstHeading, splitTags, titleSlug, todayIsoDate } from '../../files/notes/noteText';
import { checkNoteIntake } from '../../files/intake/noteIntake';
import type { ChatHistorySessionDetail } from '../core/chatHistoryClient';
import type { GatewayMessage } from '../gateway/gatewayClient';
import { runVaultExportPipeline, type VaultExportPipelineInput } from './vaultExportPipeline';
import { isAbortFailure, jobFailureText, type VaultExportJobRunContext, type VaultExportReview } from './vaultExportJob';
import type { ShowToast } from '../../shell/toastTone';

export interface SaveClassifiedArgs {
  vaultRoot: string;
  parentRelative: string;
  fileStem: string;
  body: string;
  frontMatterJson: string;
}

export interface VaultSaveRunDeps {
  sessionId: string;
  sessionLabel: string;
  accessToken: string;
  vaultRoot: string;
  vaultTaxonomy: readonly VaultTaxonomyCategory[];
  /** The messages on screen when the chat is the active one, else null. */
  shownMessages(): readonly { role: string; content: string }[] | null;
  getSession(sessionId: string): Promise<ChatHistorySessionDetail>;
  saveClassified(args: SaveClassifiedArgs): Promise<SavedNote>;
  /** Whether the chat holds a message typed and not sent; such a chat is reviewed, never saved silently. */
  holdsUnsentDraft?(): Promise<boolean>;
  markReady(sessionId: string, sessionLabel: string, review: VaultExportReview): void;
  /** The steps after a silent save: the chat marked as exported and its tab closed. */
  finishSilentSave(saved: SavedNote): Promise<void>;
  onRefreshVaultTaxonomy?(): Promise<void> | void;
  onToast: ShowToast;
  pipeline?(input: VaultExportPipelineInput): ReturnType<typeof runVaultExportPipeline>;
  /** Extra pipeline inputs (fake commands in tests). */
  pipelineExtras?: Partial<VaultExportPipelineInput>;
}

const orDash = (text: string) => (text === '' ? '—' : text);

function cancelled(): DOMException {
  return new DOMException('The save was cancelled.', 'AbortError');
}

function onlyTalk(rows: readonly { role: string; content: string }[]): GatewayMessage[] {
  return rows.filter((m) => m.role === 'user' || m.role === 'assistant').map((m) => ({ role: m.role as GatewayMessage['role'], content: m.content }));
}

export function silentSaveFrontMatter(heading: string, review: VaultExportReview, today: string): Record<string, unknown> {
  const fields: Record<string, unknown> = {
    title: heading,
    source: 'manual',
    type: 'note',
    date: today,
    tags: splitTags(review.tagsComma),
  };
  const category = review.yamlCategory.trim();
  if (category !== '') fields.category = category;
  return fields;
}

export async function runVaultSaveJob(deps: VaultSaveRunDeps, { signal, setPhase }: VaultExportJobRunContext): Promise<void> {
  const stopIfCancelled = () => {
    if (signal.aborted) throw cancelled();
  };
  let rows = deps.shownMessages();
  if (rows === null) {
    const detail = await deps.getSession(deps.sessionId);
    stopIfCancelled();
    if (detail.session.status !== 'open') {
      deps.onToast('That chat tab is no longer open.', 'error');
      return;
    }
    rows = detail.messages;
  }
  const messages = onlyTalk(rows);
  if (messages.length === 0) {
    deps.onToast('Nothing to save yet — send a message first.', 'error');
    return;
  }
  const pipeline = deps.pipeline ?? runVaultExportPipeline;
  const { review, silentSaveEligible } = await pipeline({
    ...deps.pipelineExtras,
    accessToken: deps.accessToken,
    vaultRoot: deps.vaultRoot,
    sessionId: deps.sessionId,
    messages,
    vaultTaxonomy: deps.vaultTaxonomy,
    signal,
    onPhase: setPhase,
    onRefreshVaultTaxonomy: deps.onRefreshVaultTaxonomy,
    onToast: deps.onToast,
  });
  stopIfCancelled();

  const heading = firstHeading(review.body)?.trim() ?? '';
  const passesIntake = checkNoteIntake(review.body).kind === 'allow';
  // The review shows the chat with its unsent message before it closes; a silent save would not.
  const unsentDraft = silentSaveEligible && (await deps.holdsUnsentDraft?.()) === true;
  stopIfCancelled();
  if (silentSaveEligible && !unsentDraft && heading !== '' && passesIntake) {
    let saved: SavedNote | null = null;
    let failure: string | null = null;
    try {
      const frontMatterJson = JSON.stringify(silentSaveFrontMatter(heading, review, todayIsoDate()));
      saved = await createUnderFreeStem(titleSlug(heading), (fileStem) =>
        deps.saveClassified({ vaultRoot: deps.vaultRoot, parentRelative: '', fileStem, body: review.body, frontMatterJson }),
      );
    } catch (e) {
      if (isAbortFailure(e)) throw e;
      failure = jobFailureText(e);
    }
    if (saved) {
      await deps.finishSilentSave(saved);
      const path = saved.relativePath.replace(/\\/g, '/');
      deps.onToast(`Saved to vault: ${orDash(path)} · ${orDash(review.yamlCategory.trim())} · tags: ${orDash(review.tagsComma.trim())}`, 'success');
      return;
    }
    stopIfCancelled();
    deps.markReady(deps.sessionId, deps.sessionLabel, { ...review, prefillNotice: failure ?? review.prefillNotice });
    deps.onToast('Chat summary ready — click Review & save in the banner.', 'success');
    return;
  }
  deps.markReady(deps.sessionId, deps.sessionLabel, review);
  // A failed summary has said so already; the draft made in its place is no summary ready.
  if (review.summaryFailure === undefined) deps.onToast('Chat summary ready — click Review & save in the banner.', 'success');
}
