// What the classified-save dialog starts with for an outside Markdown file. The dialog writes the
// note's front matter, so a file's own block is taken apart here: its title, type, category, date
// and tags fill the fields, the body comes without it (left in, the note would carry two blocks),
// and all its keys go along so that the note keeps them. Without a title of its own the note
// takes its first heading, as the dialog says, and only then the file's name.
import { firstHeading, isPlainObject, splitFrontMatter } from '../notes/noteText';
import { importTitleFromPath } from '../intake/noteIntake';
import type { FileFrontMatter } from '../dialogs/fileFrontMatter';

export interface MarkdownImportPreset {
  body: string;
  title: string;
  docType?: string;
  category?: string;
  tagsComma?: string;
  date?: string;
  fileFrontMatter?: FileFrontMatter;
}

export async function markdownImportPreset(path: string, text: string): Promise<MarkdownImportPreset> {
  const split = splitFrontMatter(text);
  if (split.frontMatterYaml === null) return { body: text, title: firstHeading(text) ?? importTitleFromPath(path) };
  const body = split.body.replace(/^(\r?\n)+/, '');
  // The YAML reader is a script file of its own that the first frame does without.
  const [{ detailsFromNote }, { fileFrontMatterEntries }, { loadFrontMatterYaml }] = await Promise.all([
    import('../dialogs/noteDetailsForm'),
    import('../dialogs/fileFrontMatter'),
    import('../notes/frontMatterYaml'),
  ]);
  const { fields } = detailsFromNote(text);
  let data: unknown;
  try {
    data = loadFrontMatterYaml(split.frontMatterYaml);
  } catch {
    data = null;
  }
  const own = isPlainObject(data) ? data : null;
  return {
    body,
    title: fields.title || importTitleFromPath(path),
    docType: own && 'type' in own ? fields.docType : undefined,
    category: fields.category || undefined,
    tagsComma: fields.tagsText || undefined,
    date: own && 'date' in own ? fields.date : undefined,
    fileFrontMatter: own ? fileFrontMatterEntries(own) : undefined,
  };
}
