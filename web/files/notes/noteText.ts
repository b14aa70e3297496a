// Front matter, slugs, tags and headings of notes, read and written in the page before a note text
// goes to the back end. Pure: no DOM, no command calls.
import yaml from 'js-yaml';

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

// A date that js-yaml read from an unquoted `2024-01-05` is a Date at midnight UTC; writing it back
// as a full timestamp would change the note on every save, so such dates go back as plain dates.
// js-yaml ships its built-in types without typings for them.
const baseTimestamp = (yaml as unknown as { types: { timestamp: yaml.Type } }).types.timestamp;
const timestampType = new yaml.Type('tag:yaml.org,2002:timestamp', {
  kind: 'scalar',
  resolve: (data: string) => baseTimestamp.resolve(data),
  construct: (data: string) => baseTimestamp.construct(data),
  instanceOf: Date,
  represent: (value: object) => {
    const date = value as Date;
    const iso = date.toISOString();
    const midnight =
      date.getUTCHours() === 0 && date.getUTCMinutes() === 0 && date.getUTCSeconds() === 0 && date.getUTCMilliseconds() === 0;
    return midnight ? iso.slice(0, 10) : iso;
  },
});

/** The YAML schema every front-matter read and write uses. */
export const FRONT_MATTER_SCHEMA = yaml.DEFAULT_SCHEMA.extend({ implicit: [timestampType] });

/** Reads front-matter YAML; throws on invalid YAML and repeated keys, undefined for an empty text. */
export function loadFrontMatterYaml(text: string): unknown {
  return yaml.load(text, { schema: FRONT_MATTER_SCHEMA });
}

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

function isExcludedValue(value: unknown): boolean {
  if (value === false) return true;
  if (typeof value === 'number') return value === 0;
  if (typeof value === 'string') {
    const trimmed = value.trim();
    return trimmed.toLowerCase() === 'false' || trimmed === '0';
  }
  return false;
}

function trimmedLower(value: unknown): string | null {
  return typeof value === 'string' ? value.trim().toLowerCase() : null;
}

export function searchVisibility(text: string): SearchVisibility {
  const parsed = parseFrontMatter(text);
  if (!parsed) return { hasFrontMatter: false, isCurrentMaster: false, includeInSearch: true };
  const loaded = loadFrontMatterYaml(parsed.yaml);
  const data = isPlainObject(loaded) ? loaded : {};
  const isCurrentMaster = trimmedLower(data.type) === 'master' && trimmedLower(data.status) === 'current';
  const includeInSearch = isCurrentMaster || !isExcludedValue(data.searchable);
  return { hasFrontMatter: true, isCurrentMaster, includeInSearch };
}

export function frontMatterMasterKey(data: FrontMatterObject): string {
  if (typeof data.category === 'string') return data.category.trim();
  if (typeof data.domain === 'string') return data.domain.trim();
  return '';
}

const INCOMPLETE = 'File details incomplete';

export function fileDetailsStatus(text: string): FileDetailsStatus {
  const parsed = parseFrontMatter(text);
  if (!parsed) {
    return {
      level: 'missing',
      label: 'No file details yet',
      hint: 'This file has no info block yet. Add file details so Quillstack knows the type, topic, and tags.',
    };
  }
  let loaded: unknown;
  try {
    loaded = loadFrontMatterYaml(parsed.yaml);
  } catch {
    return {
      level: 'incomplete',
      label: INCOMPLETE,
      hint: 'The info block at the top looks invalid. Open \u201cEdit file details\u201d to fix it.',
    };
  }
  if (!isPlainObject(loaded)) {
    return {
      level: 'incomplete',
      label: INCOMPLETE,
      hint: 'The info block at the top could not be read fully. Open \u201cEdit file details\u201d to fix it.',
    };
  }
  if (typeof loaded.title !== 'string' || loaded.title.trim() === '') {
    return {
      level: 'incomplete',
      label: INCOMPLETE,
      hint: 'Add a title in file details (or a # heading in the body and sync from there).',
    };
  }
  if (trimmedLower(loaded.type) === 'master' && frontMatterMasterKey(loaded) === '') {
    return {
      level: 'incomplete',
      label: INCOMPLETE,
      hint: 'Master documents need a category. Choose one in Edit file details.',
    };
  }
  return {
    level: 'complete',
    label: 'Metadata set',
    hint: 'Type, title, and other fields look set. You can edit details anytime.',
  };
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

export function dumpFrontMatterYaml(data: FrontMatterObject): string {
  return yaml
    .dump(data, { schema: FRONT_MATTER_SCHEMA, lineWidth: 100, noRefs: true, quotingType: '"' })
    .replace(/\s+$/, '');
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
