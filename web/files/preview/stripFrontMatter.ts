// The note body the preview and the PDF export show: the text after a leading YAML block.
// The earlier of the two closing forms ends the block, which is where the editor's own helpers
// end it too (the back end prefers the LF form anywhere in the text).

export function stripFrontMatter(text: string): string {
  const rest = text.startsWith('\uFEFF') ? text.slice(1) : text;
  let remainder: string;
  if (rest.startsWith('---\n')) remainder = rest.slice(4);
  else if (rest.startsWith('---\r\n')) remainder = rest.slice(5);
  else return text;
  const lf = remainder.indexOf('\n---\n');
  const crlf = remainder.indexOf('\r\n---\r\n');
  let end: number;
  if (lf >= 0 && (crlf < 0 || lf < crlf)) end = lf + 5;
  else if (crlf >= 0) end = crlf + 7;
  else return text;
  return remainder.slice(end).replace(/^\s+/u, '');
}
