// The rules of a quick capture: its file stem and the text of the note it writes.

/** Quick capture's own file-stem rule; it is not the note-details or the title slug rule. */
export function quickCaptureSlug(title: string): string {
  const stem = title
    .trim()
    .toLowerCase()
    .replace(/[^a-z0-9\s_-]/g, '')
    .replace(/[\s_]+/g, '-')
    .replace(/-+/g, '-')
    .replace(/^-/, '')
    .replace(/-$/, '');
  return stem === '' ? 'quick-capture' : stem;
}

/** The typed content as it is when it brings its own heading, else under the title's heading. */
export function quickCaptureBody(title: string, content: string): string {
  if (content.trim().startsWith('#')) return content;
  return `# ${title.trim()}\n\n${content}`;
}

/** The whole note: a small front-matter block dated today (UTC), then the body. */
export function quickCaptureNoteText(body: string, now: Date = new Date()): string {
  const date = now.toISOString().slice(0, 10);
  return `---\ndate: ${date}\nsource: quick-capture\ntype: note\n---\n\n${body}`;
}
