// Where a note's relative image lives in the vault. ".." is passed on: the back end refuses it.

// The renderer hands image sources over as Markdown addresses, with a space written "%20" (also
// when the note wrote it in angle brackets), while files are named with the characters
// themselves. A source that is no valid escape sequence is taken as written.
function decodedSource(src: string): string {
  try {
    return decodeURIComponent(src);
  } catch {
    return src;
  }
}

export function resolveNoteImagePath(noteRelativePath: string, src: string): string {
  const image = decodedSource(src).replace(/\\/g, '/').replace(/^\.\//, '');
  const slash = noteRelativePath.lastIndexOf('/');
  return slash < 0 ? image : `${noteRelativePath.slice(0, slash)}/${image}`;
}
