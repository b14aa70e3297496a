// The text a note is embedded by: its title, then its body without the front matter, cut to
// the length the model is given.

export const EMBEDDING_TEXT_LIMIT = 12_000;

const FRONT_MATTER_OPEN = /^---\r?\n/;

// The leading block the embedded body leaves out: from an opening "---" line to the first later
// line that starts with "---".
function frontMatterBlock(full: string): { block: string; rest: string } | null {
  const open = FRONT_MATTER_OPEN.exec(full);
  if (!open) return null;
  const close = /\r?\n---/g;
  close.lastIndex = open[0].length;
  const found = close.exec(full);
  if (!found) return null;
  let end = found.index + found[0].length;
  if (full.startsWith('\r\n', end)) end += 2;
  else if (full[end] === '\n') end += 1;
  return { block: full.slice(open[0].length, found.index), rest: full.slice(end) };
}

function stripOneQuote(value: string): string {
  let v = value;
  if (v.startsWith('"') || v.startsWith("'")) v = v.slice(1);
  if (v.endsWith('"') || v.endsWith("'")) v = v.slice(0, -1);
  return v;
}

function noteTitle(full: string, block: string | null): string | null {
  if (block !== null) {
    for (const line of block.split(/\r?\n/)) {
      const m = /^title:\s*(.*)$/i.exec(line);
      if (m) return stripOneQuote(m[1].trim());
    }
  }
  for (const line of full.split(/\r?\n/)) {
    const m = /^\s*#\s+(\S.*)$/.exec(line);
    if (m) return m[1].trim();
  }
  return null;
}

/** The text embedded for a note: its title line, then the body without front matter, capped. */
export function embeddingInputText(full: string): string {
  const fm = frontMatterBlock(full);
  const title = noteTitle(full, fm ? fm.block : null);
  const body = (fm ? fm.rest : full).replace(/\r\n/g, '\n').trim();
  const text = title !== null ? `Title: ${title}\n\n${body}` : body;
  return text.slice(0, EMBEDDING_TEXT_LIMIT);
}
