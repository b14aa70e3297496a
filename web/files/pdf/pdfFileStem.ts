// The name an exported note PDF is offered under: no characters that file systems refuse.

const MAX_STEM_LENGTH = 120;

export function pdfFileStem(stem: string): string {
  const name = stem
    .replace(/[/\\?%*:|"<>]/g, '-')
    .replace(/\s+/g, ' ')
    .trim()
    .slice(0, MAX_STEM_LENGTH);
  return name === '' ? 'note' : name;
}
