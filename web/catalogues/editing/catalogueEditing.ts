// Draft rows of the Settings catalogue editors, the payloads they write, and the prompt-template
// export file. Pure, so that the file format and the import rules can be checked as tables.
import { sortCatalogueRows } from '../categories/builtInTaxonomy';
import type { VaultPromptTemplate, VaultTaxonomyCategory } from '../catalogueTypes';

export interface CategoryDraftRow {
  draftKey: string;
  label: string;
  tagsCsv: string;
  /** The stored role text, carried unseen so that writing the list never wipes it. */
  rolePrompt: string;
}

export interface TemplateDraftRow {
  draftKey: string;
  stableKey: string;
  label: string;
  roleCategoryLabel: string;
  templateRolePrompt: string;
  templateTagsCsv: string;
  leadQuestion: string;
  outputInstruction: string;
}

let draftCounter = 0;
export function newDraftKey(): string {
  draftCounter += 1;
  return `draft-${Date.now().toString(36)}-${draftCounter}`;
}

export function splitSuggestedTags(text: string): string[] {
  return text
    .split(/[,;\r\n]/)
    .map((t) => t.trim())
    .filter((t) => t !== '');
}

function randomBase36(length: number): string {
  let out = '';
  while (out.length < length) out += Math.random().toString(36).slice(2);
  return out.slice(0, length);
}

/** The fallback form also names templates saved from the prompt dialogs. */
export function timeStampedTemplateKey(now: number = Date.now()): string {
  return `template-${now}-${randomBase36(7)}`;
}

export function newTemplateStableKey(): string {
  const uuid = globalThis.crypto && typeof globalThis.crypto.randomUUID === 'function' ? globalThis.crypto.randomUUID() : null;
  return uuid ? `template-${uuid}` : timeStampedTemplateKey();
}

/** Positions that are equal or outside the list leave it unchanged. */
export function moveRow<T>(rows: readonly T[], from: number, to: number): T[] {
  if (from === to || from < 0 || to < 0 || from >= rows.length || to >= rows.length) return [...rows];
  const out = [...rows];
  const [row] = out.splice(from, 1);
  out.splice(to, 0, row);
  return out;
}

export function categoryRowsFrom(taxonomy: readonly VaultTaxonomyCategory[]): CategoryDraftRow[] {
  return sortCatalogueRows(taxonomy).map((c) => ({
    draftKey: newDraftKey(),
    label: c.label,
    tagsCsv: c.tags.join(', '),
    rolePrompt: c.rolePrompt ?? '',
  }));
}

export function categoryRowsToPayload(rows: readonly CategoryDraftRow[]): string {
  return JSON.stringify({
    categories: rows.map((r) => ({ label: r.label.trim(), rolePrompt: r.rolePrompt, tags: splitSuggestedTags(r.tagsCsv) })),
  });
}

export function templateRowsFrom(templates: readonly VaultPromptTemplate[]): TemplateDraftRow[] {
  return sortCatalogueRows(templates).map((t) => ({
    draftKey: newDraftKey(),
    stableKey: (t.stableKey ?? '').trim(),
    label: (t.label ?? '').trim(),
    roleCategoryLabel: (t.roleCategoryLabel ?? '').trim(),
    templateRolePrompt: (t.templateRolePrompt ?? '').trim(),
    templateTagsCsv: (t.templateTags ?? []).join(', ').trim(),
    leadQuestion: (t.leadQuestion ?? '').trim(),
    outputInstruction: (t.outputStableKey ?? '').trim(),
  }));
}

export interface TemplatePayloadEntry {
  stableKey: string;
  label: string;
  roleCategoryLabel: string;
  templateRolePrompt: string;
  templateTagsCsv: string;
  leadQuestion: string;
  outputStableKey: string;
}

function payloadEntry(r: TemplateDraftRow): TemplatePayloadEntry {
  return {
    stableKey: r.stableKey.trim(),
    label: r.label.trim(),
    roleCategoryLabel: r.roleCategoryLabel.trim(),
    templateRolePrompt: r.templateRolePrompt.trim(),
    templateTagsCsv: r.templateTagsCsv.trim(),
    leadQuestion: r.leadQuestion.trim(),
    outputStableKey: r.outputInstruction.trim(),
  };
}

export function templateRowsToPayload(rows: readonly TemplateDraftRow[]): string {
  return JSON.stringify({ templates: rows.map(payloadEntry) });
}

/** Every stored template as the replace command takes it, with absent values as empty text. */
export function templatesToPayload(templates: readonly Partial<VaultPromptTemplate>[]): string {
  return JSON.stringify({
    templates: templates.map((t) => ({
      stableKey: t.stableKey ?? '',
      label: t.label ?? '',
      roleCategoryLabel: t.roleCategoryLabel ?? '',
      templateRolePrompt: t.templateRolePrompt ?? '',
      templateTagsCsv: (t.templateTags ?? []).join(', '),
      leadQuestion: t.leadQuestion ?? '',
      outputStableKey: t.outputStableKey ?? '',
    })),
  });
}

export function templatesExportText(rows: readonly TemplateDraftRow[], now: Date = new Date()): string {
  return JSON.stringify({ version: 1, exportedAt: now.toISOString(), templates: rows.map(payloadEntry) }, null, 2);
}

export function templatesExportFileName(now: Date = new Date()): string {
  return `corvan-prompt-templates-${now.toISOString().slice(0, 10)}.json`;
}

/** " (copy)", then " (copy 2)", " (copy 3)" … until no row has that label. */
export function duplicateTemplateLabel(sourceLabel: string, rows: readonly { label: string }[]): string {
  const base = sourceLabel.trim() || 'Untitled template';
  const taken = new Set(rows.map((r) => r.label.trim().toLowerCase()));
  let label = `${base} (copy)`;
  for (let n = 2; taken.has(label.toLowerCase()); n += 1) label = `${base} (copy ${n})`;
  return label;
}

export interface TemplateImport {
  rows: TemplateDraftRow[];
  missingLabel: number;
  duplicateStableKey: number;
  duplicateLabel: number;
}

function importText(value: unknown): string {
  if (value === undefined || value === null) return '';
  return String(value).trim();
}

export const NOT_A_TEMPLATE_EXPORT = 'This file is not a prompt template export. Choose a file saved with Export.';

/** Reads an import file's text; text that does not parse is no export of this program's. */
export function parseTemplateImport(text: string): TemplateImport {
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    throw new Error(NOT_A_TEMPLATE_EXPORT);
  }
  let entries: unknown[] = [];
  if (Array.isArray(data)) entries = data;
  else if (data !== null && typeof data === 'object') {
    const templates = (data as Record<string, unknown>).templates;
    if (templates === undefined) entries = [];
    else if (Array.isArray(templates)) entries = templates;
    else throw new Error('The templates value in the import file is not a list.');
  }
  const result: TemplateImport = { rows: [], missingLabel: 0, duplicateStableKey: 0, duplicateLabel: 0 };
  const keys = new Set<string>();
  const labels = new Set<string>();
  for (const entry of entries) {
    if (entry === null || typeof entry !== 'object' || Array.isArray(entry)) throw new Error('A template entry in the import file is not an object.');
    const e = entry as Record<string, unknown>;
    const label = importText(e.label);
    if (label === '') {
      result.missingLabel += 1;
      continue;
    }
    const stableKey = importText(e.stableKey);
    if (stableKey !== '' && keys.has(stableKey.toLowerCase())) {
      result.duplicateStableKey += 1;
      continue;
    }
    if (labels.has(label.toLowerCase())) {
      result.duplicateLabel += 1;
      continue;
    }
    if (stableKey !== '') keys.add(stableKey.toLowerCase());
    labels.add(label.toLowerCase());
    let tagsCsv = importText(e.templateTagsCsv);
    if (tagsCsv === '' && Array.isArray(e.templateTags)) tagsCsv = e.templateTags.map(importText).join(', ');
    result.rows.push({
      draftKey: newDraftKey(),
      stableKey: stableKey || newTemplateStableKey(),
      label,
      roleCategoryLabel: importText(e.roleCategoryLabel),
      templateRolePrompt: importText(e.templateRolePrompt),
      templateTagsCsv: tagsCsv,
      leadQuestion: importText(e.leadQuestion),
      outputInstruction: importText(e.outputStableKey),
    });
  }
  return result;
}

export function templateImportToast(result: TemplateImport, replaced: boolean): string {
  const skips = [
    [result.missingLabel, 'missing label'],
    [result.duplicateStableKey, 'duplicate stable key'],
    [result.duplicateLabel, 'duplicate label'],
  ]
    .filter(([n]) => (n as number) > 0)
    .map(([n, what]) => `${n} ${what}`);
  const head = `${replaced ? 'Replaced with' : 'Imported'} ${result.rows.length} template(s)`;
  return `${head}${skips.length > 0 ? ` (${skips.join(', ')})` : ''}. Save each row to write to the vault.`;
}

export function templateMatchesFilter(row: TemplateDraftRow, filter: string): boolean {
  const wanted = filter.trim().toLowerCase();
  if (wanted === '') return true;
  const hay = [row.label, row.roleCategoryLabel, row.templateRolePrompt, row.templateTagsCsv, row.leadQuestion, row.outputInstruction].join(' ').toLowerCase();
  return hay.includes(wanted);
}
