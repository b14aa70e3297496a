// The prompt-building flow's rules that need no screen: which matches are read, a note's category
// and tags in and out of its front matter, the suggested role, the compile and a template's save.
import { firstHeading, isPlainObject, joinFrontMatter, parseFrontMatter, splitTags, todayIsoDate, type FrontMatterObject } from '../notes/noteText';
import { dumpFrontMatterYaml, loadFrontMatterYaml } from '../notes/frontMatterYaml';
import { noteTitleFromPath, normalizePath, type RankedMatch } from '../search/searchRanking';
import { compileChatPrompt, compilePrompt, type ChatPrompt } from './promptCompiler';
import { timeStampedTemplateKey, templatesToPayload } from '../../catalogues/editing/catalogueEditing';
import type { VaultPromptTemplate } from '../../catalogues/catalogueTypes';

export const MAX_PROMPT_NOTES = 12;

export interface PromptDocumentRead {
  relativePath: string;
  markdown: string;
}

export interface PromptChoices {
  roleCategoryLabel: string;
  rolePrompt: string;
  leadQuestion: string;
  outputStableKey: string;
  outputInstruction: string;
}

export interface TemplateValues {
  label: string;
  roleCategoryLabel: string;
  templateRolePrompt: string;
  leadQuestion: string;
  outputStableKey: string;
}

export interface CompiledPromptOffer {
  markdown: string;
  suggestedTitle: string;
  categoryHint: string;
}

/** Markdown matches in ranked order, only the ticked ones when any are ticked, at most twelve. */
export function promptNotePaths(ranked: readonly RankedMatch[], manualSelection: readonly string[]): string[] {
  const ticked = new Set(manualSelection.map(normalizePath));
  const notes = ranked
    .filter((m) => (m.entry ? m.entry.entryType === 'markdown' : /\.md$/i.test(m.hit.relativePath)))
    .map((m) => m.entry?.relativePath ?? m.hit.relativePath);
  const chosen = ticked.size > 0 ? notes.filter((p) => ticked.has(normalizePath(p))) : notes;
  return chosen.slice(0, MAX_PROMPT_NOTES);
}

function frontMatterMapping(text: string): FrontMatterObject | null | 'unreadable' {
  const parsed = parseFrontMatter(text);
  if (!parsed) return null;
  try {
    const data = loadFrontMatterYaml(parsed.yaml);
    if (data === undefined || data === null) return {};
    return isPlainObject(data) ? data : 'unreadable';
  } catch {
    return 'unreadable';
  }
}

export function readCategoryAndTags(text: string): { category: string; tagsComma: string } {
  const data = frontMatterMapping(text);
  if (data === null || data === 'unreadable') return { category: '', tagsComma: '' };
  const category = typeof data.category === 'string' ? data.category.trim() : typeof data.domain === 'string' ? data.domain.trim() : '';
  let tagsComma = '';
  if (Array.isArray(data.tags)) {
    tagsComma = data.tags
      .map((t) => (t === null || t === undefined ? '' : String(t).trim()))
      .filter((t) => t !== '')
      .join(', ');
  } else if (typeof data.tags === 'string') tagsComma = data.tags.trim();
  return { category, tagsComma };
}

/**
 * The note's text with the category and tags set. Front matter that does not parse or is not a
 * mapping is left as it is: replacing it would lose whatever the user wrote there.
 */
export function applyCategoryAndTags(path: string, text: string, category: string, tagsComma: string, now: Date = new Date()): string {
  const name = category.trim();
  const tags = splitTags(tagsComma);
  const parsed = parseFrontMatter(text);
  if (parsed) {
    const data = frontMatterMapping(text);
    if (data === 'unreadable' || data === null) return text;
    const next: FrontMatterObject = { ...data };
    if (name !== '') next.category = name;
    next.tags = tags;
    return joinFrontMatter(dumpFrontMatterYaml(next), parsed.body.trim());
  }
  if (name === '') return text.replace(/\s+$/, '');
  const block: FrontMatterObject = {
    title: (firstHeading(text) ?? noteTitleFromPath(path)).trim(),
    source: 'import',
    type: 'upload',
    date: new Date(`${todayIsoDate(now)}T00:00:00Z`),
    category: name,
    tags,
  };
  return joinFrontMatter(dumpFrontMatterYaml(block), text.trim());
}

/** Lower-cased; the most counted category wins, a tie goes to the one met first. */
export function mostFrequentCategory(docs: readonly PromptDocumentRead[]): string | null {
  const counts = new Map<string, number>();
  for (const doc of docs) {
    const key = readCategoryAndTags(doc.markdown).category.trim().toLowerCase();
    if (key !== '') counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  let best: string | null = null;
  let bestCount = 0;
  for (const [key, n] of counts) {
    if (n > bestCount) {
      best = key;
      bestCount = n;
    }
  }
  return best;
}

const compileOptions = (choices: PromptChoices) => ({
  rolePromptLead: choices.rolePrompt.trim(),
  leadQuestion: choices.leadQuestion.trim(),
  outputInstruction: choices.outputInstruction.trim(),
});
const promptDocuments = (docs: readonly PromptDocumentRead[]) => docs.map((d) => ({ path: d.relativePath, markdown: d.markdown }));

export function compileSelectedPrompt(docs: readonly PromptDocumentRead[], choices: PromptChoices): string {
  return compilePrompt(promptDocuments(docs), compileOptions(choices));
}

/** The prompt for a new chat, and the notes it draws on, which the chat attaches. */
export function compileSelectedChatPrompt(docs: readonly PromptDocumentRead[], choices: PromptChoices): ChatPrompt {
  return compileChatPrompt(promptDocuments(docs), compileOptions(choices));
}

export function compiledPromptTitle(request: string, now: Date = new Date(), locale?: string): string {
  const trimmed = request.trim();
  if (trimmed !== '') return trimmed;
  return `Compiled prompt ${now.toLocaleDateString(locale, { year: 'numeric', month: 'short', day: 'numeric' })}`;
}

/**
 * The whole template list with the choices saved under their name: a template of that name (any
 * capitals) is updated in place, else a new one goes first.
 */
export function templateListWithChoices(templates: readonly VaultPromptTemplate[], values: TemplateValues, now: number = Date.now()) {
  const trimmed = {
    label: values.label.trim(),
    roleCategoryLabel: values.roleCategoryLabel.trim(),
    templateRolePrompt: values.templateRolePrompt.trim(),
    leadQuestion: values.leadQuestion.trim(),
    outputStableKey: values.outputStableKey.trim(),
  };
  const wanted = trimmed.label.toLowerCase();
  const at = templates.findIndex((t) => t.label.trim().toLowerCase() === wanted);
  if (at >= 0) {
    const list = templates.map((t, i) => (i === at ? { ...t, ...trimmed } : t));
    return { updated: true, payloadJson: templatesToPayload(list) };
  }
  const fresh: Partial<VaultPromptTemplate> = { stableKey: timeStampedTemplateKey(now), templateTags: [], ...trimmed };
  return { updated: false, payloadJson: templatesToPayload([fresh, ...templates]) };
}
