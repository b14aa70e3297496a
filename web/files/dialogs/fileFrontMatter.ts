// An outside Markdown file's own front matter through the classified save. The dialog edits five
// of its keys; every other key and value of the file goes through as the file has it, and a field
// the user left as it started keeps the file's own value (a tag text stays a text, a date keeps
// its time). The fields go to the save in the file's key order, which it keeps: the file's keys
// first, as the file has them, and after them the keys the save adds.
import { isPlainObject } from '../notes/noteText';
import { frontMatterFields, frontMatterPreviewObject, type NoteDetailsFields } from './noteDetailsForm';

/** The file's own keys and values, in the file's order, as JSON values. */
export type FileFrontMatter = [string, unknown][];

// The form field that stands for each key the dialog edits.
const FIELD_OF_KEY: Record<string, keyof NoteDetailsFields> = { title: 'title', type: 'docType', date: 'date', tags: 'tagsText', category: 'category' };

/** The keys the save would write for these fields, with the file's own ones in its place and values. */
function merged(file: FileFrontMatter, start: NoteDetailsFields, own: Record<string, unknown>, fields: NoteDetailsFields): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of file) {
    const field = FIELD_OF_KEY[key];
    if (field === undefined || !(key in own)) out[key] = value;
    else out[key] = fields[field] === start[field] ? value : own[key];
  }
  for (const [key, value] of Object.entries(own)) if (!(key in out)) out[key] = value;
  return out;
}

/**
 * The fields the classified save receives for a note made from the file; `start` holds the
 * dialog's fields as they were filled from the file.
 */
export function fileFrontMatterJson(file: FileFrontMatter, start: NoteDetailsFields, fields: NoteDetailsFields): string {
  // A category cleared in the form removes the file's, as an empty text (leaving the key out would keep it).
  const clearedCategory = start.category !== '' && fields.category.trim() === '';
  return JSON.stringify(merged(file, start, frontMatterFields(fields, { clearedCategory }), fields));
}

/** What the dialog's YAML preview shows for a note made from the file. */
export function fileFrontMatterPreview(
  file: FileFrontMatter,
  start: NoteDetailsFields,
  fields: NoteDetailsFields,
  masterVersionText: string,
): Record<string, unknown> {
  return merged(file, start, frontMatterPreviewObject(fields, masterVersionText), fields);
}

/** JSON-safe copies of the file's values: dates as the note's own date text, as the YAML writer gives them. */
export function fileFrontMatterEntries(data: Record<string, unknown>): FileFrontMatter {
  const safe = (value: unknown): unknown => {
    if (value instanceof Date) {
      if (Number.isNaN(value.getTime())) return null;
      const iso = value.toISOString();
      return iso.endsWith('T00:00:00.000Z') ? iso.slice(0, 10) : iso;
    }
    if (Array.isArray(value)) return value.map(safe);
    if (isPlainObject(value)) return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, safe(v)]));
    return value;
  };
  return Object.entries(data).map(([key, value]) => [key, safe(value)]);
}
