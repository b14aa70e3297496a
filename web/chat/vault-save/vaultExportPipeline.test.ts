import { describe, expect, it, vi } from 'vitest';
import type { VaultAutomationPrefs, VaultTaxonomyCategory } from '../../catalogues/catalogueTypes';
import { GatewaySummaryError, type GatewaySummary, type RequestGatewaySummaryOptions } from '../gateway/gatewayClient';
import { ensureExportHeading, fallbackExportDraft, runVaultExportPipeline, type VaultExportPipelineInput } from './vaultExportPipeline';
import { prefillFailedNotice } from './vaultExportJob';

const category = (id: number, label: string, tags: string[]): VaultTaxonomyCategory => ({ id, label, rolePrompt: '', sortOrder: id, tags });
const TAXONOMY = [category(1, ' Marketing ', ['seo', ' ', ' email ']), category(2, 'Coding', ['api'])];
const messages = [
  { role: 'user' as const, content: 'How do I plan a launch?' },
  { role: 'assistant' as const, content: 'Start with the audience.' },
];

interface Setup {
  prefs?: VaultAutomationPrefs | 'fail';
  summary?: GatewaySummary | Error;
  taxonomy?: VaultTaxonomyCategory[];
  catalogueFails?: boolean;
}

function run(setup: Setup = {}, signal = new AbortController().signal) {
  const calls: [string, ...unknown[]][] = [];
  const toasts: string[] = [];
  const phases: string[] = [];
  const summaryRequests: RequestGatewaySummaryOptions[] = [];
  const refresh = vi.fn();
  const input: VaultExportPipelineInput = {
    accessToken: 'tok',
    vaultRoot: '/vault',
    sessionId: 'chat-1',
    messages,
    vaultTaxonomy: setup.taxonomy ?? TAXONOMY,
    signal,
    onPhase: (p) => phases.push(p),
    onRefreshVaultTaxonomy: refresh,
    onToast: (t, tone = 'info') => toasts.push(`${tone}: ${t}`),
    automation: {
      async getVaultAutomationPrefs(root) {
        calls.push(['prefs', root]);
        if (setup.prefs === 'fail') throw 'no index';
        return setup.prefs ?? { manualClassifiedSaveCount: 0, silentVaultSaveEnabled: false, aiTaxonomyPrefillEnabled: true };
      },
      async appendVaultCategoryTags(root, label, tags) {
        calls.push(['append', root, label, tags]);
        if (setup.catalogueFails) throw 'Tag list is locked';
      },
      async insertVaultTaxonomyCategory(root, label, role, tags) {
        calls.push(['insert', root, label, role, tags]);
        if (setup.catalogueFails) throw 'Tag list is locked';
        return 9;
      },
    },
    requestSummary: async (options) => {
      summaryRequests.push(options);
      const s = setup.summary ?? { markdown: '## Plan\n\nAudience first.', usage: null };
      if (s instanceof Error) throw s;
      return s;
    },
  };
  return { result: runVaultExportPipeline(input), calls, toasts, phases, summaryRequests, refresh };
}

const classified = (categoryLabel: string, tags: string[]): GatewaySummary => ({
  markdown: '# Launch plan\n\nAudience first.',
  classification: { categoryLabel, isNewCategory: false, tags },
  usage: null,
});

describe('runVaultExportPipeline', () => {
  it('offers the trimmed categories, adds the tags to the matching category and preselects its stored label', async () => {
    const r = run({ summary: classified('marketing', ['launch', 'plan']) });
    const { review, silentSaveEligible } = await r.result;
    expect(r.summaryRequests[0]).toMatchObject({
      kind: 'vault_export',
      chatId: 'chat-1',
      classify: true,
      taxonomy: [
        { label: 'Marketing', tags: ['seo', 'email'] },
        { label: 'Coding', tags: ['api'] },
      ],
    });
    expect(r.summaryRequests[0].tone).toBeUndefined();
    expect(r.calls).toEqual([
      ['prefs', '/vault'],
      ['append', '/vault', ' Marketing ', ['launch', 'plan']],
    ]);
    expect(review).toEqual({ body: '# Launch plan\n\nAudience first.\n', yamlCategory: ' Marketing ', tagsComma: 'launch, plan', prefillNotice: '' });
    expect(r.refresh).toHaveBeenCalledTimes(1);
    expect(r.phases).toEqual(['preparing', 'summarizing', 'classifying', 'finishing']);
    expect(silentSaveEligible).toBe(false);
  });

  it('creates a category the vault lacks, with an empty role text', async () => {
    const r = run({ summary: classified('  Research ', []) });
    const { review } = await r.result;
    expect(r.calls[1]).toEqual(['insert', '/vault', 'Research', '', []]);
    expect(review).toMatchObject({ yamlCategory: 'Research', tagsComma: '', prefillNotice: '' });
  });

  it.each([
    ['a blank tag', { summary: classified('Coding', ['api', '  ']) }, prefillFailedNotice, true],
    ['no classification in the reply', { summary: { markdown: 'Text', usage: null } }, prefillFailedNotice, true],
    ['a failing catalogue command', { summary: classified('Coding', ['api']), catalogueFails: true }, prefillFailedNotice, true],
    ['prefill switched off', { prefs: { manualClassifiedSaveCount: 30, silentVaultSaveEnabled: true, aiTaxonomyPrefillEnabled: false } }, '', false],
    ['no vault categories', { taxonomy: [], summary: classified('Coding', ['api']) }, '', false],
  ] as const)('%s leaves the review without category and tags', async (_name, setup, notice, classifyAsked) => {
    const r = run(setup as Setup);
    const { review, silentSaveEligible } = await r.result;
    expect(review).toMatchObject({ yamlCategory: '', tagsComma: '', prefillNotice: notice });
    expect(silentSaveEligible).toBe(false);
    expect('classify' in r.summaryRequests[0]).toBe(classifyAsked);
    if (!classifyAsked) expect(r.calls.filter((c) => c[0] !== 'prefs')).toEqual([]);
    if ((setup as Setup).catalogueFails) expect(r.toasts).toEqual(['error: Could not update taxonomy (Tag list is locked). You can still edit in Save.']);
  });

  it('turns a failed summary into the fallback draft, with the notice, and never saves it silently', async () => {
    const r = run({
      prefs: { manualClassifiedSaveCount: 25, silentVaultSaveEnabled: true, aiTaxonomyPrefillEnabled: true },
      summary: new GatewaySummaryError({ kind: 'generic', message: 'Chat failed (HTTP 502)' }),
    });
    const { review, silentSaveEligible } = await r.result;
    expect(r.toasts).toEqual([]);
    expect(review.summaryFailure).toBe('Chat failed (HTTP 502)');
    expect(review.body).toBe(fallbackExportDraft(messages));
    expect(review.prefillNotice).toBe(prefillFailedNotice);
    expect(silentSaveEligible).toBe(false);
  });

  it('uses the defaults when the preferences cannot be read', async () => {
    const r = run({ prefs: 'fail', summary: classified('Coding', ['api']) });
    const { review, silentSaveEligible } = await r.result;
    expect(r.summaryRequests[0].classify).toBe(true);
    expect(review.yamlCategory).toBe('Coding');
    expect(silentSaveEligible).toBe(false);
    expect(r.toasts).toEqual([]);
  });

  it.each([
    [19, true, false],
    [20, true, true],
    [20, false, false],
  ])('with %i reviewed saves and silent saving %s the summary is eligible: %s', async (count, enabled, eligible) => {
    const r = run({
      prefs: { manualClassifiedSaveCount: count, silentVaultSaveEnabled: enabled, aiTaxonomyPrefillEnabled: true },
      summary: classified('Coding', ['api']),
    });
    expect((await r.result).silentSaveEligible).toBe(eligible);
  });

  it('after a cancel during the summary it writes nothing to the catalogue and fails with the abort', async () => {
    const controller = new AbortController();
    let answer!: (s: GatewaySummary) => void;
    const calls: unknown[][] = [];
    // The summary arrives only after the cancel, as a slow gateway that ignores the abort would.
    const held = runVaultExportPipeline({
      accessToken: 't',
      vaultRoot: '/vault',
      sessionId: 'c',
      messages,
      vaultTaxonomy: TAXONOMY,
      signal: controller.signal,
      automation: {
        getVaultAutomationPrefs: async () => ({ manualClassifiedSaveCount: 20, silentVaultSaveEnabled: true, aiTaxonomyPrefillEnabled: true }),
        appendVaultCategoryTags: async (...a) => void calls.push(['append', ...a]),
        insertVaultTaxonomyCategory: async (...a) => (calls.push(['insert', ...a]), 1),
      },
      requestSummary: () => new Promise((res) => (answer = res)),
    });
    await new Promise((res) => setTimeout(res, 0));
    controller.abort();
    answer(classified('Coding', ['api']));
    await expect(held).rejects.toMatchObject({ name: 'AbortError' });
    expect(calls).toEqual([]);
  });
});

describe('ensureExportHeading', () => {
  it.each([
    ['  ## Plan\n\nText  ', '# Research notes\n\n## Plan\n\nText\n'],
    ['\n# Plan\nText\n\n', '# Plan\nText\n'],
    ['Plain words', '# Research notes\n\nPlain words\n'],
    ['#Tight', '# Research notes\n\n#Tight\n'],
  ])('%j becomes %j', (summary, body) => {
    expect(ensureExportHeading(summary)).toBe(body);
  });
});

describe('fallbackExportDraft', () => {
  const head = '# Notes from chat\n\n_Automatic summarization failed or was skipped — replace this with a short standalone note._';
  it('collapses the first user message to one line', () => {
    expect(
      fallbackExportDraft([
        { role: 'assistant', content: 'Hi' },
        { role: 'user', content: '  Plan\n\n the   launch ' },
      ]),
    ).toBe(`${head}\n\n- Thread touched on:\n  Plan the launch\n`);
    expect(fallbackExportDraft([{ role: 'assistant', content: 'Hi' }])).toBe(`${head}\n`);
  });

  it.each([
    ['exactly 160 characters stays whole', 'a'.repeat(160), 'a'.repeat(160)],
    ['161 characters are cut to 159 and an ellipsis', 'b'.repeat(161), `${'b'.repeat(159)}…`],
    ['an emoji across the cut is dropped whole', `${'c'.repeat(158)}😀tail`, `${'c'.repeat(158)}…`],
    ['an emoji just before the cut stays', `${'d'.repeat(157)}😀tail`, `${'d'.repeat(157)}😀…`],
  ])('%s', (_name, content, line) => {
    const draft = fallbackExportDraft([{ role: 'user', content }]);
    expect(draft).toBe(`${head}\n\n- Thread touched on:\n  ${line}\n`);
    expect(draft).not.toMatch(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])/);
  });
});
