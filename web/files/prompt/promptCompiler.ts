// Turns a handful of vault notes plus optional framing into one plain-text prompt. Everything here
// is pure: a compile runs on the page's one thread, so each step is a single pass over the text.
import { firstHeading, isPlainObject, parseFrontMatter } from '../notes/noteText';
import { loadFrontMatterYaml } from '../notes/frontMatterYaml';

export interface PromptDocument {
  path: string;
  markdown: string;
}

export interface CompilePromptOptions {
  rolePromptLead?: string;
  leadQuestion?: string;
  outputInstruction?: string;
}

export interface PromptDocumentMeta {
  title?: string;
  date?: string;
  tags?: string;
  category?: string;
}

const FENCE_PREFIX = '<<<QV_PROMPT_FENCE_';
const FENCE_SUFFIX = '_>>>';
const PLACEHOLDER_RE = /<<<QV_PROMPT_FENCE_(\d+)_>>>/g;
const WEB_TARGET_RE = /^https?:\/\//i;

function isWebTarget(target: string): boolean {
  return WEB_TARGET_RE.test(target);
}

function labelledTarget(text: string, target: string): string {
  return text === '' ? target : `${text} (${target})`;
}

function stripEmphasis(text: string): string {
  return text
    .replace(/\*\*([^*]+)\*\*/g, '$1')
    .replace(/\*([^*]+)\*/g, '$1')
    .replace(/_([^_]+)_/g, '$1')
    .replace(/`([^`]+)`/g, '$1');
}

// Emphasis marks must not eat the underscores of a code-block placeholder, so only the text
// between placeholders is touched.
function stripEmphasisOutsidePlaceholders(line: string): string {
  if (!line.includes(FENCE_PREFIX)) return stripEmphasis(line);
  let out = '';
  let last = 0;
  for (const m of line.matchAll(PLACEHOLDER_RE)) {
    const at = m.index ?? 0;
    out += stripEmphasis(line.slice(last, at)) + m[0];
    last = at + m[0].length;
  }
  return out + stripEmphasis(line.slice(last));
}

function splitTableCells(line: string): string[] | null {
  const trimmed = line.trim();
  if (!trimmed.includes('|')) return null;
  let inner = trimmed;
  if (inner.startsWith('|')) inner = inner.slice(1);
  if (inner.endsWith('|') && !inner.endsWith('\\|')) inner = inner.slice(0, -1);
  const cells = inner.split(/(?<!\\)\|/);
  if (cells.length < 2) return null;
  return cells.map((c) => c.replace(/\\\|/g, '|').trim());
}

function plainCell(cell: string): string {
  return stripEmphasis(cell).replace(/\s+/g, ' ').trim();
}

function isSeparatorRow(cells: readonly string[]): boolean {
  return cells.every((c) => /^:?-{3,}:?$/.test(c.replace(/\s+/g, '')));
}

function isEmptyCellValue(value: string): boolean {
  return value === '' || /^:?-+:?$/.test(value);
}

function tableRunToBullets(rows: readonly string[][]): string[] {
  const header = rows[0].map((c, i) => plainCell(c) || `Column ${i + 1}`);
  const lines: string[] = [];
  for (const row of rows.slice(1)) {
    if (isSeparatorRow(row)) continue;
    const width = Math.max(header.length, row.length);
    const pairs: string[] = [];
    for (let i = 0; i < width; i += 1) {
      const value = plainCell(row[i] ?? '');
      if (isEmptyCellValue(value)) continue;
      pairs.push(`${header[i] ?? `Column ${i + 1}`}: ${value}`);
    }
    if (pairs.length > 0) lines.push(`• ${pairs.join('; ')}`);
  }
  return lines;
}

/** Each run of two or more table rows becomes one bullet line per body row. */
export function tablesToBullets(text: string): string {
  const lines = text.split('\n');
  const out: string[] = [];
  let i = 0;
  while (i < lines.length) {
    const cells = splitTableCells(lines[i]);
    if (!cells) {
      out.push(lines[i]);
      i += 1;
      continue;
    }
    const start = i;
    const run: string[][] = [cells];
    i += 1;
    for (let next = splitTableCells(lines[i] ?? ''); i < lines.length && next; next = splitTableCells(lines[i] ?? '')) {
      run.push(next);
      i += 1;
    }
    const bullets = run.length >= 2 ? tableRunToBullets(run) : [];
    if (bullets.length > 0) out.push(...bullets);
    else out.push(...lines.slice(start, i));
  }
  return out.join('\n');
}

function cleanLine(raw: string): string {
  let line = raw.trimEnd();
  const piped = /^[^\S\n]{0,3}\|(.*)\|[^\S\n]*$/.exec(line);
  if (piped) line = piped[1].replace(/\|/g, ' ');
  line = line.replace(/^[^\S\n]{0,3}#{1,6}[^\S\n]+/, '');
  line = line.replace(/^[^\S\n]{0,3}>[^\S\n]?/, '');
  line = line.replace(/^[^\S\n]{0,3}(?:[-*+][^\S\n]+|\d+\.[^\S\n]+)/, '');
  line = line.replace(/^[^\S\n]*(\d+)\\\.[^\S\n]*/, '$1. ');
  line = stripEmphasisOutsidePlaceholders(line);
  return line.trim();
}

const CAPTION_RE = /^(?:table|figure|chart)[^\S\n]*:?$/i;

/** A note body (without front matter) as plain text for a model. */
export function cleanDocumentText(body: string): string {
  let text = body.replace(/\r\n/g, '\n');

  const blocks: string[] = [];
  text = text.replace(/```\w*\s*\n([\s\S]*?)```/g, (_m, code: string) => {
    blocks.push(code.replace(/\s+$/, ''));
    return `${FENCE_PREFIX}${blocks.length - 1}${FENCE_SUFFIX}`;
  });

  text = text.replace(/!\[([^\]]*)\]\(([^)]+)\)/g, (_m, alt: string, target: string) => {
    const t = target.trim();
    return isWebTarget(t) ? labelledTarget(alt.trim(), t) : '';
  });

  text = text.replace(/\[([^\]]*)\]\(([^)]+)\)/g, (_m, label: string, target: string) => {
    const t = target.trim();
    if (t === '' || t.startsWith('#')) return '';
    if (/^mailto:/i.test(t) || isWebTarget(t)) return labelledTarget(label.trim(), t);
    return '';
  });

  text = tablesToBullets(text);

  text = text
    .split('\n')
    .map((line) => (/^[^\S\n]{0,3}(?:[-*_][^\S\n]*){3,}$/.test(line) ? '' : line))
    .map(cleanLine)
    .join('\n');

  text = text.replace(PLACEHOLDER_RE, (_m, n: string) => {
    const block = blocks[Number(n)] ?? '';
    return block === '' ? '' : `\n${block}\n`;
  });

  text = text
    .split(/\n{2,}/)
    .map((p) => p.trim())
    .filter((p) => !CAPTION_RE.test(p))
    .join('\n\n');

  text = text
    .split('\n')
    .map((line) => line.replace(/[^\S\n]+/g, ' ').trimEnd())
    .join('\n');

  return text.replace(/\n{3,}/g, '\n\n').trim();
}

function trimmedText(value: unknown): string | undefined {
  return typeof value === 'string' ? value.trim() : undefined;
}

/** Title, date, tags and category from a note's front-matter YAML; a bad block gives nothing. */
export function promptDocumentMeta(frontMatterYaml: string): PromptDocumentMeta {
  let data: unknown;
  try {
    data = loadFrontMatterYaml(frontMatterYaml);
  } catch {
    return {};
  }
  if (!isPlainObject(data)) return {};
  const meta: PromptDocumentMeta = {};
  const title = trimmedText(data.title);
  if (title !== undefined) meta.title = title;
  const date = trimmedText(data.date);
  if (date !== undefined) meta.date = date;
  const category = trimmedText(data.category) ?? trimmedText(data.domain);
  if (category !== undefined) meta.category = category;
  if (Array.isArray(data.tags)) meta.tags = data.tags.map((t) => (t === null || t === undefined ? '' : String(t))).join(', ');
  else if (typeof data.tags === 'string') meta.tags = data.tags.trim();
  return meta;
}

function comparisonKey(text: string): string {
  return text
    .toLowerCase()
    .replace(/\.md$/i, '')
    .replace(/[^\p{L}\p{N}]/gu, '');
}

/** Drops a first paragraph that only repeats the note's title. */
export function dropRepeatedTitle(text: string, meta: PromptDocumentMeta): string {
  const title = (meta.title ?? '').trim();
  if (title === '' || text === '') return text;
  const titleKey = comparisonKey(title);
  if (titleKey === '') return text;
  const rest = text.replace(/^\s+/, '');
  const blank = /\n\s*\n/.exec(rest);
  const first = (blank ? rest.slice(0, blank.index) : rest).trim();
  const firstKey = comparisonKey(first);
  if (firstKey !== '' && (firstKey === titleKey || firstKey.startsWith(titleKey) || titleKey.startsWith(firstKey))) {
    return blank ? rest.slice(blank.index + blank[0].length).replace(/^\s+/, '') : '';
  }
  return text;
}

const DEDUPE_MIN_KEY = 12;

/** Drops paragraphs already seen in this compile; short ones (headings, one-word lines) repeat freely. */
export function dedupeParagraphs(text: string, seen: Set<string>): string {
  const kept: string[] = [];
  for (const raw of text.split(/\n{2,}/)) {
    const paragraph = raw.trim();
    if (paragraph === '') continue;
    const key = paragraph.toLowerCase().replace(/\s+/g, ' ').trim();
    if (key.length >= DEDUPE_MIN_KEY) {
      if (seen.has(key)) continue;
      seen.add(key);
    }
    kept.push(paragraph);
  }
  return kept.join('\n\n');
}

function metaLine(meta: PromptDocumentMeta): string {
  const parts: string[] = [];
  if (meta.date) parts.push(`date: ${meta.date}`);
  if (meta.tags) parts.push(`tags: ${meta.tags}`);
  if (meta.category) parts.push(`category: ${meta.category}`);
  return parts.join(' \u00b7 ');
}

interface CountedDocument {
  path: string;
  meta: PromptDocumentMeta;
  body: string;
  text: string;
}

/** The notes that have something left after cleaning, in order, with their cleaned text. */
function countedDocuments(documents: readonly PromptDocument[]): CountedDocument[] {
  const seen = new Set<string>();
  const counted: CountedDocument[] = [];
  for (const doc of documents) {
    if (doc.markdown.trim() === '') continue;
    const parsed = parseFrontMatter(doc.markdown);
    const meta = parsed ? promptDocumentMeta(parsed.yaml) : {};
    const body = (parsed ? parsed.body : doc.markdown).trim();
    const text = dedupeParagraphs(dropRepeatedTitle(cleanDocumentText(body), meta), seen);
    if (text.trim() !== '') counted.push({ path: doc.path, meta, body, text });
  }
  return counted;
}

/** The role, the request, the output preference and the count of documents, each when given. */
function promptLead(count: number, options: CompilePromptOptions): string[] {
  const lines: string[] = [];
  const role = (options.rolePromptLead ?? '').trim();
  if (role) lines.push(role, '');
  const question = (options.leadQuestion ?? '').trim();
  if (question) lines.push('Your request:', question, '');
  const output = (options.outputInstruction ?? '').trim();
  if (output) lines.push('Output format preference:', output, '');
  lines.push(count === 1 ? '1 document for this chat' : `${count} documents for this chat`, '');
  return lines;
}

/** The compiled prompt, or '' when no note has anything left after cleaning. */
export function compilePrompt(documents: readonly PromptDocument[], options: CompilePromptOptions = {}): string {
  const counted = countedDocuments(documents);
  if (counted.length === 0) return '';
  const lines = promptLead(counted.length, options);
  counted.forEach((doc, i) => {
    lines.push(`Document ${i + 1}:`);
    const line = metaLine(doc.meta);
    if (line) lines.push(line, '');
    lines.push(doc.text, '');
  });
  return lines.join('\n').trimEnd();
}

/** A prompt for a chat and the notes that go with the chat as its attached notes. */
export interface ChatPrompt {
  text: string;
  paths: string[];
}

function documentTitle(doc: CountedDocument): string {
  const title = doc.meta.title || firstHeading(doc.body);
  if (title) return title;
  const name = doc.path.split(/[/\\]/).pop() ?? doc.path;
  return name.replace(/\.md$/i, '') || doc.path;
}

/**
 * The prompt for a chat that takes the notes as attached notes: the chat sends each note's text
 * with the message, so the prompt names the notes with the details the chat does not send (date
 * and tags) and leaves their text out; a note would otherwise reach the gateway twice.
 */
export function compileChatPrompt(documents: readonly PromptDocument[], options: CompilePromptOptions = {}): ChatPrompt {
  const counted = countedDocuments(documents);
  if (counted.length === 0) return { text: '', paths: [] };
  const lines = promptLead(counted.length, options);
  counted.forEach((doc, i) => {
    lines.push(`Document ${i + 1}: ${documentTitle(doc)}`);
    const line = metaLine(doc.meta);
    if (line) lines.push(line);
  });
  return { text: lines.join('\n').trimEnd(), paths: counted.map((doc) => doc.path) };
}
