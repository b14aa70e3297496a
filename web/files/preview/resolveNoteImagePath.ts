// Where a note's relative image lives in the vault. ".." is passed on: the back end refuses it.

export function resolveNoteImagePath(noteRelativePath: string, src: string): string {
  const image = src.replace(/\\/g, '/').replace(/^\.\//, '');
  const slash = noteRelativePath.lastIndexOf('/');
  return slash < 0 ? image : `${noteRelativePath.slice(0, slash)}/${image}`;
}
