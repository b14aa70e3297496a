import { describe, expect, it, vi } from 'vitest';
import type { ChatHistorySessionDetail } from '../core/chatHistoryClient';
import type { VaultExportPipelineInput, VaultExportPipelineResult } from './vaultExportPipeline';
import type { VaultExportReview } from './vaultExportJob';
import { runVaultSaveJob, type SaveClassifiedArgs, type VaultSaveRunDeps } from './vaultSaveRun';

const REVIEW: VaultExportReview = { body: '# Launch plan\n\nAudience first.\n', yamlCategory: ' Marketing ', tagsComma: 'launch, plan', prefillNotice: '' };

function setup(patch: Partial<VaultSaveRunDeps> & { result?: VaultExportPipelineResult; saveFails?: string } = {}) {
  const saves: SaveClassifiedArgs[] = [];
  const markReady = vi.fn();
  const finishSilentSave = vi.fn(async () => undefined);
  const toasts: string[] = [];
  const pipeline = vi.fn(async (_input: VaultExportPipelineInput) => patch.result ?? { review: REVIEW, silentSaveEligible: true });
  const deps: VaultSaveRunDeps = {
    sessionId: 's1',
    sessionLabel: 'Launch',
    accessToken: 'tok',
    vaultRoot: '/vault',
    vaultTaxonomy: [],
    shownMessages: () => [
      { role: 'user', content: 'Plan a launch' },
      { role: 'assistant', content: 'Audience first' },
    ],
    getSession: async () => {
      throw new Error('not read for the active chat');
    },
    saveClassified: async (args) => {
      saves.push(args);
      if (patch.saveFails) throw patch.saveFails;
      return { relativePath: 'Marketing\\launch-plan.md', touchedPaths: ['Marketing/launch-plan.md'] };
    },
    markReady,
    finishSilentSave,
    // Each toast with its tone, so a failure that would read as a success is caught.
    onToast: (t, tone = 'info') => toasts.push(`${tone}: ${t}`),
    pipeline,
    ...patch,
  };
  const controller = new AbortController();
  const go = () => runVaultSaveJob(deps, { signal: controller.signal, setPhase: () => undefined });
  return { deps, saves, markReady, finishSilentSave, toasts, pipeline, controller, go };
}

const readyToast = 'success: Chat summary ready — click Review & save in the banner.';

describe('the run of a save job', () => {
  it('saves an eligible summary silently at the vault root with its front matter', async () => {
    const t = setup();
    await t.go();
    expect(t.saves).toHaveLength(1);
    const { frontMatterJson, ...rest } = t.saves[0];
    expect(rest).toEqual({ vaultRoot: '/vault', parentRelative: '', fileStem: 'launch-plan', body: REVIEW.body });
    const fm = JSON.parse(frontMatterJson);
    expect(Object.keys(fm)).toEqual(['title', 'source', 'type', 'date', 'tags', 'category']);
    expect(fm).toMatchObject({ title: 'Launch plan', source: 'manual', type: 'note', tags: ['launch', 'plan'], category: 'Marketing' });
    expect(fm.date).toMatch(/^\d{4}-\d{2}-\d{2}$/);
    expect(t.finishSilentSave).toHaveBeenCalledTimes(1);
    expect(t.markReady).not.toHaveBeenCalled();
    expect(t.toasts).toEqual(['success: Saved to vault: Marketing/launch-plan.md · Marketing · tags: launch, plan']);
    expect(t.pipeline.mock.calls[0][0]).toMatchObject({
      messages: [
        { role: 'user', content: 'Plan a launch' },
        { role: 'assistant', content: 'Audience first' },
      ],
    });
  });

  it.each([
    ['a body with a NUL character', `# Launch\n\nbad \u0000 byte\n`],
    ['a body the dialog would ask about (over 100,000 characters)', `# Launch\n\n${'x'.repeat(100_001)}\n`],
    ['a raw reply with its sources', `{"answer": "${'y'.repeat(2100)}",\n# Launch\n"sources": []}`],
  ])('holds %s for the review instead of writing it', async (_name, body) => {
    const review = { ...REVIEW, body };
    const t = setup({ result: { review, silentSaveEligible: true } });
    await t.go();
    expect(t.saves).toEqual([]);
    expect(t.markReady).toHaveBeenCalledWith('s1', 'Launch', review);
    expect(t.toasts).toEqual([readyToast]);
  });

  it('keeps the summary for the review when the silent save fails, with the failure as its notice', async () => {
    const t = setup({ saveFails: 'Use a single folder name without slashes.' });
    await t.go();
    expect(t.saves).toHaveLength(1);
    expect(t.finishSilentSave).not.toHaveBeenCalled();
    expect(t.markReady).toHaveBeenCalledWith('s1', 'Launch', { ...REVIEW, prefillNotice: 'Use a single folder name without slashes.' });
    expect(t.toasts).toEqual([readyToast]);
  });

  it('sends a chat that holds an unsent message to the review instead of saving it silently', async () => {
    const t = setup({ holdsUnsentDraft: async () => true });
    await t.go();
    expect(t.saves).toEqual([]);
    expect(t.markReady).toHaveBeenCalledWith('s1', 'Launch', REVIEW);
    expect(t.toasts).toEqual([readyToast]);
  });

  it('offers the draft made for a failed summary without announcing a summary ready', async () => {
    const review = { ...REVIEW, summaryFailure: 'Chat failed (HTTP 502)' };
    const t = setup({ result: { review, silentSaveEligible: false } });
    await t.go();
    expect(t.saves).toEqual([]);
    expect(t.markReady).toHaveBeenCalledWith('s1', 'Launch', review);
    expect(t.toasts).toEqual([]);
  });

  it('saves under the next free number when a note of that name is already in its folder', async () => {
    const taken = new Set(['launch-plan', 'launch-plan-2']);
    const t = setup({
      saveClassified: async (args) => {
        t.saves.push(args);
        if (taken.has(args.fileStem)) throw `A file named "${args.fileStem}.md" already exists in that folder. Choose another file name.`;
        return { relativePath: `Marketing\\${args.fileStem}.md`, touchedPaths: [`Marketing/${args.fileStem}.md`] };
      },
    });
    await t.go();
    expect(t.saves.map((s) => s.fileStem)).toEqual(['launch-plan', 'launch-plan-2', 'launch-plan-3']);
    expect(t.markReady).not.toHaveBeenCalled();
    expect(t.toasts).toEqual(['success: Saved to vault: Marketing/launch-plan-3.md · Marketing · tags: launch, plan']);
  });

  it('sends a summary without a heading, or one not eligible, to the review', async () => {
    for (const result of [
      { review: { ...REVIEW, body: 'No heading here\n' }, silentSaveEligible: true },
      { review: REVIEW, silentSaveEligible: false },
    ]) {
      const t = setup({ result });
      await t.go();
      expect(t.saves).toEqual([]);
      expect(t.markReady).toHaveBeenCalledWith('s1', 'Launch', result.review);
    }
  });

  it('after a cancel during the summary neither saves nor marks a review ready', async () => {
    let answer!: (r: VaultExportPipelineResult) => void;
    for (const silentSaveEligible of [true, false]) {
      const t = setup({ pipeline: () => new Promise((r) => (answer = r)) });
      const running = t.go();
      await new Promise((r) => setTimeout(r, 0));
      t.controller.abort();
      answer({ review: REVIEW, silentSaveEligible });
      await expect(running).rejects.toMatchObject({ name: 'AbortError' });
      expect(t.saves).toEqual([]);
      expect(t.markReady).not.toHaveBeenCalled();
      expect(t.toasts).toEqual([]);
    }
  });

  it('reads a background chat from the store and keeps only its talk', async () => {
    const detail = (status: string): ChatHistorySessionDetail => ({
      session: {
        id: 's1',
        providerId: 'gateway',
        model: 'general',
        titlePreview: null,
        firstUserPreview: null,
        status,
        createdAt: 1,
        updatedAt: 1,
        tabOrder: 0,
        lastMessageAt: null,
      },
      messages: [
        { role: 'system', content: 'rules' },
        { role: 'user', content: 'Q' },
        { role: 'assistant', content: 'A' },
      ],
      composerDraft: '',
      settings: {
        mode: 'general',
        tone: 'default',
        templateStableKey: '',
        webSearchPref: 'auto',
        richReplies: true,
        renderMarkdown: true,
        contextPaths: [],
        composerDraft: '',
      },
    });
    const open = setup({ shownMessages: () => null, getSession: async () => detail('open') });
    await open.go();
    expect(open.pipeline.mock.calls[0]?.[0].messages).toEqual([
      { role: 'user', content: 'Q' },
      { role: 'assistant', content: 'A' },
    ]);

    const closed = setup({ shownMessages: () => null, getSession: async () => detail('closed') });
    await closed.go();
    expect(closed.toasts).toEqual(['error: That chat tab is no longer open.']);
    expect(closed.pipeline).not.toHaveBeenCalled();

    const empty = setup({ shownMessages: () => [] });
    await empty.go();
    expect(empty.toasts).toEqual(['error: Nothing to save yet — send a message first.']);
    expect(empty.pipeline).not.toHaveBeenCalled();
  });
});
