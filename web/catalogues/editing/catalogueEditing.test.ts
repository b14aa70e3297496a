import { describe, expect, it } from 'vitest';
import {
  categoryRowsFrom,
  categoryRowsToPayload,
  duplicateTemplateLabel,
  moveRow,
  newTemplateStableKey,
  NOT_A_TEMPLATE_EXPORT,
  parseTemplateImport,
  splitSuggestedTags,
  templateImportToast,
  templateRowsFrom,
  templateRowsToPayload,
  templatesExportFileName,
  templatesExportText,
  type TemplateDraftRow,
} from './catalogueEditing';
import type { VaultPromptTemplate } from '../catalogueTypes';

const row = (label: string, extra: Partial<TemplateDraftRow> = {}): TemplateDraftRow => ({
  draftKey: label,
  stableKey: `k-${label}`,
  label,
  roleCategoryLabel: '',
  templateRolePrompt: '',
  templateTagsCsv: '',
  leadQuestion: '',
  outputInstruction: '',
  ...extra,
});

describe('category rows', () => {
  it('keep each stored role text in the payload, and a new row writes an empty one', () => {
    const rows = categoryRowsFrom([
      { id: 2, label: 'Legal', rolePrompt: 'You are a lawyer.', sortOrder: 1, tags: ['contract'] },
      { id: 1, label: 'Finance', rolePrompt: 'You are an accountant.', sortOrder: 0, tags: ['tax', 'budget'] },
    ]);
    expect(rows.map((r) => [r.label, r.tagsCsv])).toEqual([
      ['Finance', 'tax, budget'],
      ['Legal', 'contract'],
    ]);
    rows[0].tagsCsv = 'tax; audit\nbudget, ';
    const moved = moveRow([{ ...rows[0], draftKey: 'n', label: ' New ', tagsCsv: '', rolePrompt: '' }, ...rows], 2, 1);
    expect(JSON.parse(categoryRowsToPayload(moved))).toEqual({
      categories: [
        { label: 'New', rolePrompt: '', tags: [] },
        { label: 'Legal', rolePrompt: 'You are a lawyer.', tags: ['contract'] },
        { label: 'Finance', rolePrompt: 'You are an accountant.', tags: ['tax', 'audit', 'budget'] },
      ],
    });
  });

  it.each([
    ['a, b;c\nd\r\ne', ['a', 'b', 'c', 'd', 'e']],
    [' , ;; ', []],
  ])('splitSuggestedTags(%j)', (text, expected) => {
    expect(splitSuggestedTags(text)).toEqual(expected);
  });

  it.each([
    [0, 2, ['b', 'c', 'a']],
    [2, 0, ['c', 'a', 'b']],
    [1, 1, ['a', 'b', 'c']],
    [0, 3, ['a', 'b', 'c']],
    [-1, 0, ['a', 'b', 'c']],
  ])('moveRow from %i to %i', (from, to, expected) => {
    expect(moveRow(['a', 'b', 'c'], from, to)).toEqual(expected);
  });
});

describe('template rows and export', () => {
  const stored: VaultPromptTemplate[] = [
    {
      stableKey: ' seo ',
      label: ' SEO brief ',
      roleCategoryLabel: 'Marketing',
      templateRolePrompt: '',
      templateTags: ['seo', 'blog'],
      leadQuestion: ' Write it ',
      outputStableKey: 'markdown',
      sortOrder: 0,
    },
  ];

  it('writes the export file byte-exact and imports it back to the same rows', () => {
    const rows = [...templateRowsFrom(stored), row('Draft "two"', { stableKey: 'k2', outputInstruction: 'Bullets only.' })];
    const text = templatesExportText(rows, new Date(Date.UTC(2026, 0, 5, 7, 8, 9, 10)));
    expect(text).toBe(`{
  "version": 1,
  "exportedAt": "2026-01-05T07:08:09.010Z",
  "templates": [
    {
      "stableKey": "seo",
      "label": "SEO brief",
      "roleCategoryLabel": "Marketing",
      "templateRolePrompt": "",
      "templateTagsCsv": "seo, blog",
      "leadQuestion": "Write it",
      "outputStableKey": "markdown"
    },
    {
      "stableKey": "k2",
      "label": "Draft \\"two\\"",
      "roleCategoryLabel": "",
      "templateRolePrompt": "",
      "templateTagsCsv": "",
      "leadQuestion": "",
      "outputStableKey": "Bullets only."
    }
  ]
}`);
    const back = parseTemplateImport(text);
    expect(back.rows.map(({ draftKey: _d, ...r }) => r)).toEqual(rows.map(({ draftKey: _d, ...r }) => r));
    expect(JSON.parse(templateRowsToPayload(back.rows))).toEqual({ templates: JSON.parse(text).templates });
    expect(templatesExportFileName(new Date(Date.UTC(2026, 0, 5, 23, 59)))).toBe('corvan-prompt-templates-2026-01-05.json');
  });

  it('imports the list reply with template tag lists, skipping and counting bad entries', () => {
    const text = JSON.stringify([
      { stableKey: 'a', label: 'One', templateTags: ['x', 'y'], outputStableKey: 'plain', sortOrder: 0 },
      { stableKey: 'b', label: '  ' },
      { stableKey: 'A', label: 'Two' },
      { stableKey: 'c', label: 'one' },
      { label: 'Three', templateTagsCsv: 'q', templateTags: ['ignored'] },
    ]);
    const result = parseTemplateImport(text);
    expect(result.rows.map((r) => [r.label, r.templateTagsCsv, r.outputInstruction])).toEqual([
      ['One', 'x, y', 'plain'],
      ['Three', 'q', ''],
    ]);
    expect(result.rows[1].stableKey).toMatch(/^template-/);
    expect(templateImportToast(result, false)).toBe(
      'Imported 2 template(s) (1 missing label, 1 duplicate stable key, 1 duplicate label). Save each row to write to the vault.',
    );
    expect(templateImportToast({ ...result, missingLabel: 0, duplicateLabel: 0, duplicateStableKey: 0 }, true)).toBe(
      'Replaced with 2 template(s). Save each row to write to the vault.',
    );
  });

  it.each([
    ['{"other": []}', 0],
    ['42', 0],
    ['"text"', 0],
    ['{"templates": [{"label": "A"}]}', 1],
  ])('import of %s accepts %i rows', (text, count) => {
    expect(parseTemplateImport(text).rows).toHaveLength(count);
  });

  it.each(['{oops', '<html></html>', ''])('refuses %j, which is not JSON, in words that say it is no template export', (text) => {
    expect(() => parseTemplateImport(text)).toThrow(new Error(NOT_A_TEMPLATE_EXPORT));
  });

  it('numbers duplicate labels', () => {
    const rows = [row('Brief')];
    const first = duplicateTemplateLabel('Brief', rows);
    expect(first).toBe('Brief (copy)');
    rows.push(row(first));
    expect(duplicateTemplateLabel(' Brief ', rows)).toBe('Brief (copy 2)');
    rows.push(row('BRIEF (COPY 2)'));
    expect(duplicateTemplateLabel('Brief', rows)).toBe('Brief (copy 3)');
    expect(duplicateTemplateLabel('Brief (copy)', rows)).toBe('Brief (copy) (copy)');
    expect(duplicateTemplateLabel('', rows)).toBe('Untitled template (copy)');
  });

  it('makes stable keys', () => {
    expect(newTemplateStableKey()).toMatch(/^template-[0-9a-f-]{36}$/);
  });
});
