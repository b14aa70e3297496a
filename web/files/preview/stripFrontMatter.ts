// The note body the preview and the PDF export show: the text after a leading YAML block, found
// by the editor's own rule (the earlier of the two closing forms), without its leading white space.
import { parseFrontMatter } from '../notes/noteText';

export function stripFrontMatter(text: string): string {
  const parsed = parseFrontMatter(text);
  return parsed ? parsed.body.replace(/^\s+/u, '') : text;
}
