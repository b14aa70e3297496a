// Front matter, slugs, tags and headings of notes, read and written in the page before a note text
// goes to the back end. Pure: no DOM, no command calls. What reads or writes the YAML inside a
// block is in `frontMatterYaml.ts`, which the first frame does without.

export interface ParsedFrontMatter {
  yaml: string;
  body: string;
}

export interface SplitNote {
  frontMatterYaml: string | null;
  body: string;
}

export interface SearchVisibility {
  hasFrontMatter: boolean;
  isCurrentMaster: boolean;
  includeInSearch: boolean;
}

export type FileDetailsLevel = 'missing' | 'incomplete' | 'complete';

export interface FileDetailsStatus {
  level: FileDetailsLevel;
  label: string;
  hint: string;
}

export type FrontMatterObject = Record<string, unknown>;

export function isPlainObject(value: unknown): value is FrontMatterObject {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

export function parseFrontMatter(text: string): ParsedFrontMatter | null {
  const source = text.startsWith('\uFEFF') ? text.slice(1) : text;
  let start: number;
  if (source.startsWith('---\n')) start = 4;
  else if (source.startsWith('---\r\n')) start = 5;
  else return null;
  const rest = source.slice(start);
  const lf = rest.indexOf('\n---\n');
  const crlf = rest.indexOf('\r\n---\r\n');
  let at: number;
  let closing: number;
  if (lf >= 0 && (crlf < 0 || lf < crlf)) {
    at = lf;
    closing = 5;
  } else if (crlf >= 0) {
    at = crlf;
    closing = 7;
  } else {
    return null;
  }
  return { yaml: rest.slice(0, at), body: rest.slice(at + closing) };
}

export function splitFrontMatter(text: string): SplitNote {
  const parsed = parseFrontMatter(text);
  if (!parsed) return { frontMatterYaml: null, body: text };
  return { frontMatterYaml: parsed.yaml, body: parsed.body };
}

export function joinFrontMatter(frontMatterYaml: string | null | undefined, body: string): string {
  if (frontMatterYaml === null || frontMatterYaml === undefined) return body;
  const block = frontMatterYaml.replace(/\r\n/g, '\n').replace(/\s+$/, '');
  return `---\n${block}\n---\n\n${body}`;
}

export function frontMatterMasterKey(data: FrontMatterObject): string {
  if (typeof data.category === 'string') return data.category.trim();
  if (typeof data.domain === 'string') return data.domain.trim();
  return '';
}

export interface BadgeStyle {
  display: string;
  alignItems: string;
  maxWidth: string;
  overflow: string;
  textOverflow: string;
  whiteSpace: 'nowrap';
  padding: string;
  borderRadius: string;
  fontSize: string;
  fontWeight: number;
  lineHeight: string;
  color: string;
  background: string;
  border: string;
}

export function fileDetailsBadgeStyle(level: FileDetailsLevel): BadgeStyle {
  const complete = level === 'complete';
  return {
    display: 'inline-block',
    alignItems: 'center',
    maxWidth: '100%',
    overflow: 'hidden',
    textOverflow: 'ellipsis',
    whiteSpace: 'nowrap',
    padding: '2px 8px',
    borderRadius: '999px',
    fontSize: '11px',
    fontWeight: 600,
    lineHeight: '16px',
    color: complete ? '#166534' : '#9a3412',
    background: complete ? 'rgba(34, 197, 94, 0.14)' : 'rgba(249, 115, 22, 0.14)',
    border: complete ? '1px solid rgba(34, 197, 94, 0.45)' : '1px solid rgba(249, 115, 22, 0.45)',
  };
}

export function titleSlug(title: string): string {
  const slug = title
    .trim()
    .toLowerCase()
    .replace(/['"]/g, '')
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 80);
  return slug === '' ? 'note' : slug;
}

export function splitTags(text: string): string[] {
  return text
    .split(/[,;]/)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '');
}

export function toggleTagInList(listText: string, tag: string): string {
  const wanted = tag.trim();
  if (wanted === '') return listText;
  const tags = splitTags(listText);
  const lower = wanted.toLowerCase();
  const at = tags.findIndex((t) => t.toLowerCase() === lower);
  if (at >= 0) tags.splice(at, 1);
  else tags.push(wanted);
  return tags.join(', ');
}

export function todayIsoDate(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

export function firstHeading(markdown: string): string | null {
  for (const line of markdown.split(/\r\n|\r|\n/)) {
    const match = /^#{1,6}\s+(.*?)\s*$/.exec(line);
    if (!match) continue;
    const text = match[1].replace(/\s+#+\s*$/, '').trim();
    return text === '' ? null : text;
  }
  return null;
}
