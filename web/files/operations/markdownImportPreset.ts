// What the classified-save dialog starts with for an outside Markdown file. The dialog writes the
// note's front matter from its own fields, so a file's own block is taken apart here: its title,
// category and tags fill the fields and the body comes without it; left in, the note would carry
// two blocks. Without a title of its own the note takes its first heading, as the dialog says,
// and only then the file's name.
import { firstHeading, splitFrontMatter } from '../notes/noteText';
import { importTitleFromPath } from '../intake/noteIntake';

export interface MarkdownImportPreset {
  body: string;
  title: string;
  category?: string;
  tagsComma?: string;
}

export async function markdownImportPreset(path: string, text: string): Promise<MarkdownImportPreset> {
  const split = splitFrontMatter(text);
  if (split.frontMatterYaml === null) return { body: text, title: firstHeading(text) ?? importTitleFromPath(path) };
  const body = split.body.replace(/^(\r?\n)+/, '');
  // The YAML reader is a script file of its own that the first frame does without.
  const { detailsFromNote } = await import('../dialogs/noteDetailsForm');
  const { fields } = detailsFromNote(text);
  return {
    body,
    title: fields.title || importTitleFromPath(path),
    category: fields.category || undefined,
    tagsComma: fields.tagsText || undefined,
  };
}
