// The work of one save-to-vault job: the vault's automation preferences, the gateway's summary
// with its proposed category and tags, those entered into the vault's catalogue, and the record
// the user reviews. A cancelled job changes nothing after its summary.
import { automationClient, type AutomationClient } from '../../catalogues/automation/automationClient';
import { silentSaveUnlockCount } from '../../catalogues/categories/builtInTaxonomy';
import type { VaultAutomationPrefs, VaultTaxonomyCategory } from '../../catalogues/catalogueTypes';
import {
  GatewaySummaryError,
  requestGatewaySummary,
  type GatewayMessage,
  type SummaryClassification,
  type SummaryTaxonomyEntry,
} from '../gateway/gatewayClient';
import { cutCodeUnits } from '../core/textCuts';
import { isAbortFailure, jobFailureText, prefillFailedNotice, type VaultExportPhase, type VaultExportReview } from './vaultExportJob';
import type { ShowToast } from '../../shell/toastTone';

export interface VaultExportPipelineInput {
  accessToken: string;
  vaultRoot: string;
  sessionId: string;
  messages: GatewayMessage[];
  vaultTaxonomy: readonly VaultTaxonomyCategory[];
  signal: AbortSignal;
  onPhase?(phase: VaultExportPhase): void;
  onRefreshVaultTaxonomy?(): Promise<void> | void;
  onToast?: ShowToast;
  /** The catalogue commands; the program's own client unless a test gives another. */
  automation?: Pick<AutomationClient, 'getVaultAutomationPrefs' | 'appendVaultCategoryTags' | 'insertVaultTaxonomyCategory'>;
  requestSummary?: typeof requestGatewaySummary;
}

export interface VaultExportPipelineResult {
  review: VaultExportReview;
  silentSaveEligible: boolean;
}

const DEFAULT_PREFS: VaultAutomationPrefs = {
  manualClassifiedSaveCount: 0,
  silentVaultSaveEnabled: false,
  aiTaxonomyPrefillEnabled: true,
};

const FIRST_LINE_LIMIT = 160;

export function taxonomyForClassifier(taxonomy: readonly VaultTaxonomyCategory[]): SummaryTaxonomyEntry[] {
  return taxonomy.map((c) => ({
    label: c.label.trim(),
    tags: c.tags.map((t) => t.trim()).filter((t) => t !== ''),
  }));
}

export function ensureExportHeading(summary: string): string {
  const text = summary.trim();
  const firstLine = text.split('\n', 1)[0].trim();
  const withHeading = firstLine.startsWith('# ') ? text : `# Research notes\n\n${text}`;
  return `${withHeading.trim()}\n`;
}

export function isValidClassification(value: unknown): value is SummaryClassification {
  if (typeof value !== 'object' || value === null) return false;
  const c = value as Partial<Record<keyof SummaryClassification, unknown>>;
  return (
    typeof c.categoryLabel === 'string' &&
    c.categoryLabel.trim() !== '' &&
    typeof c.isNewCategory === 'boolean' &&
    Array.isArray(c.tags) &&
    c.tags.every((t) => typeof t === 'string' && t.trim() !== '')
  );
}

/** The first user message on one line, cut at 160 code units with "…" and never inside a character. */
export function firstUserLine(messages: readonly GatewayMessage[]): string | null {
  const first = messages.find((m) => m.role === 'user');
  if (!first) return null;
  const line = first.content.replace(/\s+/g, ' ').trim();
  return line.length > FIRST_LINE_LIMIT ? `${cutCodeUnits(line, FIRST_LINE_LIMIT - 1)}…` : line;
}

export function fallbackExportDraft(messages: readonly GatewayMessage[]): string {
  const lines = ['# Notes from chat', '', '_Automatic summarization failed or was skipped — replace this with a short standalone note._', ''];
  const line = firstUserLine(messages);
  if (line !== null) lines.push('- Thread touched on:', `  ${line}`, '');
  return `${lines.join('\n').trimEnd()}\n`;
}

export interface AppliedClassification {
  yamlCategory: string;
  tagsComma: string;
}

/** Adds the proposal to the vault's catalogue: its tags to a category of that label, else a new category. */
export async function applyClassification(
  classification: SummaryClassification,
  options: {
    vaultRoot: string;
    vaultTaxonomy: readonly VaultTaxonomyCategory[];
    automation: Pick<AutomationClient, 'appendVaultCategoryTags' | 'insertVaultTaxonomyCategory'>;
    onRefreshVaultTaxonomy?(): Promise<void> | void;
  },
): Promise<AppliedClassification> {
  const label = classification.categoryLabel.trim();
  const wanted = label.toLowerCase();
  const existing = options.vaultTaxonomy.find((c) => c.label.trim().toLowerCase() === wanted);
  let taken: string;
  if (existing) {
    await options.automation.appendVaultCategoryTags(options.vaultRoot, existing.label, classification.tags);
    taken = existing.label;
  } else {
    await options.automation.insertVaultTaxonomyCategory(options.vaultRoot, label, '', classification.tags);
    taken = label;
  }
  try {
    await options.onRefreshVaultTaxonomy?.();
  } catch {
    // The catalogue holds the change; the list shown catches up with the next reload.
  }
  return { yamlCategory: taken, tagsComma: classification.tags.join(', ') };
}

function abortFailure(): DOMException {
  return new DOMException('The save was cancelled.', 'AbortError');
}

function stopIfCancelled(signal: AbortSignal) {
  if (signal.aborted) throw abortFailure();
}

export async function runVaultExportPipeline(input: VaultExportPipelineInput): Promise<VaultExportPipelineResult> {
  const { signal } = input;
  const automation = input.automation ?? automationClient;
  const requestSummary = input.requestSummary ?? requestGatewaySummary;
  const phase = (p: VaultExportPhase) => input.onPhase?.(p);

  phase('preparing');
  let prefs = DEFAULT_PREFS;
  try {
    prefs = await automation.getVaultAutomationPrefs(input.vaultRoot);
  } catch {
    prefs = DEFAULT_PREFS;
  }
  stopIfCancelled(signal);

  const classificationWanted = prefs.aiTaxonomyPrefillEnabled === true && input.vaultTaxonomy.length > 0;
  phase('summarizing');
  let body: string;
  let summaryOk = false;
  let applied: AppliedClassification | null = null;
  let summaryFailure: string | undefined;
  try {
    const summary = await requestSummary({
      accessToken: input.accessToken,
      kind: 'vault_export',
      chatId: input.sessionId,
      messages: input.messages,
      ...(classificationWanted ? { classify: true, taxonomy: taxonomyForClassifier(input.vaultTaxonomy) } : {}),
      signal,
    });
    stopIfCancelled(signal);
    body = ensureExportHeading(summary.markdown);
    summaryOk = true;
    // A classification the program did not ask for (prefill off, no categories) is not applied:
    // it would grow a catalogue the user keeps by hand and could unlock a silent save.
    if (classificationWanted && isValidClassification(summary.classification)) {
      phase('classifying');
      try {
        applied = await applyClassification(summary.classification, {
          vaultRoot: input.vaultRoot,
          vaultTaxonomy: input.vaultTaxonomy,
          automation,
          onRefreshVaultTaxonomy: input.onRefreshVaultTaxonomy,
        });
      } catch (failure) {
        stopIfCancelled(signal);
        input.onToast?.(`Could not update taxonomy (${jobFailureText(failure)}). You can still edit in Save.`, 'error');
        applied = null;
      }
    }
  } catch (failure) {
    if (isAbortFailure(failure) || signal.aborted) throw isAbortFailure(failure) ? failure : abortFailure();
    if (summaryOk) throw failure;
    // The banner says so in the failure's look, with the cause, where a toast would lie over it.
    summaryFailure = failure instanceof GatewaySummaryError ? failure.message : jobFailureText(failure);
    body = fallbackExportDraft(input.messages);
  }
  stopIfCancelled(signal);

  phase('finishing');
  const review: VaultExportReview = {
    body,
    yamlCategory: applied?.yamlCategory ?? '',
    tagsComma: applied?.tagsComma ?? '',
    prefillNotice: classificationWanted && applied === null ? prefillFailedNotice : '',
    ...(summaryFailure === undefined ? {} : { summaryFailure }),
  };
  const silentSaveEligible = prefs.silentVaultSaveEnabled === true && prefs.manualClassifiedSaveCount >= silentSaveUnlockCount && summaryOk && applied !== null;
  return { review, silentSaveEligible };
}
