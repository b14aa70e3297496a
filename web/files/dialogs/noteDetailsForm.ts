// The fields of the two note dialogs (new classified note, details of a note): filling them from
// a note or from the dialog's inputs, the YAML preview, and the JSON the back end receives.
// Pure: no DOM, no command calls.
import { firstHeading, isPlainObject, parseFrontMatter, splitTags, titleSlug, todayIsoDate } from '../notes/noteText';
import { loadFrontMatterYaml } from '../notes/frontMatterYaml';

export const NOTE_DOC_TYPES = Object.freeze([
  { value: 'note', label: 'Note' },
  { value: 'master', label: 'Master' },
  { value: 'upload', label: 'Upload' },
  { value: 'chat', label: 'Chat' },
  { value: 'prompt', label: 'Prompt' },
] as const);

const KNOWN_TYPES: readonly string[] = NOTE_DOC_TYPES.map((t) => t.value);

export const NOTE_SOURCE = 'manual';

export interface NoteDetailsFields {
  title: string;
  docType: string;
  category: string;
  date: string;
  tagsText: string;
}

export interface FilledNoteDetails {
  fields: NoteDetailsFields;
  /** The category the note starts with; clearing it must reach the back end as an empty text. */
  startCategory: string;
}

/** The type choices, with a stored type outside the five kept as one more choice. */
export function docTypeChoices(docType: string): { value: string; label: string }[] {
  const choices: { value: string; label: string }[] = [...NOTE_DOC_TYPES];
  if (!KNOWN_TYPES.includes(docType)) choices.push({ value: docType, label: docType });
  return choices;
}

/** The category choices after the empty one, with a category outside the list kept visible. */
export function categoryChoices(labels: readonly string[], category: string): string[] {
  const value = category.trim();
  return value === '' || labels.includes(value) ? [...labels] : [...labels, value];
}

function dateText(value: unknown, today: string): string {
  // js-yaml reads an unquoted 2024-01-05 as a Date at midnight UTC: that day is the note's date.
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? today : value.toISOString().slice(0, 10);
  if (typeof value === 'string' && value.trim() !== '') return value.trim();
  return today;
}

function tagsText(value: unknown): string {
  if (Array.isArray(value)) return value.map((t) => (t instanceof Date ? t.toISOString().slice(0, 10) : String(t))).join(', ');
  return typeof value === 'string' ? value : '';
}

export function detailsFromNote(markdown: string, today: string = todayIsoDate()): FilledNoteDetails {
  const headingTitle = firstHeading(markdown) ?? '';
  const empty: FilledNoteDetails = {
    fields: { title: headingTitle, docType: 'note', category: '', date: today, tagsText: '' },
    startCategory: '',
  };
  const parsed = parseFrontMatter(markdown);
  if (!parsed) return empty;
  let data: Record<string, unknown>;
  try {
    const loaded = loadFrontMatterYaml(parsed.yaml);
    data = isPlainObject(loaded) ? loaded : {};
  } catch {
    return empty;
  }
  const type = data.type;
  const docType = typeof type === 'string' && type.trim() !== '' ? type : 'note';
  const rawCategory = typeof data.category === 'string' ? data.category : typeof data.domain === 'string' ? data.domain : '';
  const category = rawCategory.trim();
  const title = typeof data.title === 'string' ? data.title.trim() : '';
  return {
    fields: {
      title: title !== '' ? title : headingTitle,
      docType,
      category,
      date: dateText(data.date, today),
      tagsText: tagsText(data.tags),
    },
    startCategory: category,
  };
}

/**
 * The detail fields in the order the back end documents them: title, source, type, date, tags,
 * then category only when one is chosen — or, when `clearedCategory` is set, an empty category,
 * which removes the one the note had (leaving the key out would keep it).
 */
export function frontMatterFields(
  fields: NoteDetailsFields,
  { today = todayIsoDate(), clearedCategory = false }: { today?: string; clearedCategory?: boolean } = {},
): Record<string, unknown> {
  const out: Record<string, unknown> = {
    title: fields.title.trim(),
    source: NOTE_SOURCE,
    type: fields.docType,
    date: fields.date.trim() || today,
    tags: splitTags(fields.tagsText),
  };
  const category = fields.category.trim();
  if (category !== '') out.category = category;
  else if (clearedCategory) out.category = '';
  return out;
}

export function frontMatterJson(fields: NoteDetailsFields, options?: { today?: string; clearedCategory?: boolean }): string {
  return JSON.stringify(frontMatterFields(fields, options));
}

/** What the YAML preview shows: placeholders for what is missing, and the master's own keys. */
export function frontMatterPreviewObject(fields: NoteDetailsFields, masterVersionText: string, today: string = todayIsoDate()): Record<string, unknown> {
  const out: Record<string, unknown> = {
    title: fields.title.trim() || '(title)',
    source: NOTE_SOURCE,
    type: fields.docType,
    date: fields.date.trim() || today,
    tags: splitTags(fields.tagsText),
  };
  const master = fields.docType === 'master';
  if (fields.category.trim() !== '' || master) out.category = fields.category.trim() || '(category)';
  if (master) {
    out.version = masterVersionText;
    out.status = 'current';
  }
  return out;
}

export const TITLE_REQUIRED_FOR_SAVE = 'Title is required. Paste content with a heading, or type a title.';
export const TITLE_REQUIRED_FOR_DETAILS = 'Add a title, or put a # heading at the top of your note in the editor.';
export const MASTER_NEEDS_CATEGORY = 'Choose a category for master documents.';

/** The dialogs' own checks before any call; null when the fields may be sent. */
export function detailsFieldsProblem(fields: NoteDetailsFields, titleMissing: string): string | null {
  if (fields.title.trim() === '') return titleMissing;
  if (fields.docType === 'master' && fields.category.trim() === '') return MASTER_NEEDS_CATEGORY;
  return null;
}

// ---- the classified-save form: title and file name follow the body until the user types them

export interface ClassifiedForm extends NoteDetailsFields {
  body: string;
  fileName: string;
  titleEdited: boolean;
  fileNameEdited: boolean;
}

export interface ClassifiedFormInputs {
  initialBody?: string;
  initialDocType?: string;
  initialTitle?: string;
  initialCategory?: string;
  initialTagsComma?: string;
  /** The note's date as the field shows it; today when there is none. */
  initialDate?: string;
}

export function startClassifiedForm(inputs: ClassifiedFormInputs, today: string = todayIsoDate()): ClassifiedForm {
  const docType = inputs.initialDocType || 'note';
  const title = inputs.initialTitle?.trim() ?? '';
  const start: ClassifiedForm = {
    docType,
    category: inputs.initialCategory?.trim() ?? '',
    date: inputs.initialDate?.trim() || today,
    tagsText: inputs.initialTagsComma?.trim() ?? '',
    body: inputs.initialBody ?? '',
    title,
    titleEdited: title !== '',
    fileName: title !== '' ? titleSlug(title) : docType === 'prompt' ? 'prompt' : 'note',
    fileNameEdited: false,
  };
  // Without a given title, a body handed in at the start names the note as typed text would.
  return title === '' ? withBody(start, start.body) : start;
}

export function withBody(form: ClassifiedForm, body: string): ClassifiedForm {
  const next = { ...form, body };
  if (form.titleEdited) return next;
  const heading = firstHeading(body);
  if (heading === null) return next;
  return { ...next, title: heading, fileName: form.fileNameEdited ? form.fileName : titleSlug(heading) };
}

export function withTypedTitle(form: ClassifiedForm, title: string): ClassifiedForm {
  return { ...form, title, titleEdited: true, fileName: form.fileNameEdited ? form.fileName : titleSlug(title) };
}

export function withTypedFileName(form: ClassifiedForm, fileName: string): ClassifiedForm {
  return { ...form, fileName, fileNameEdited: true };
}

/** Always a slug: lower case, dashes, at most 80 characters, never ".md". */
export function classifiedFileStem(form: ClassifiedForm): string {
  const typed = form.fileName.trim();
  return titleSlug(typed !== '' ? typed : titleSlug(form.title));
}
