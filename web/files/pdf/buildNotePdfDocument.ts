// Turns a note's Markdown into the document description the PDF generator lays out: an A4 page
// with a title heading, the note's blocks, and a page footer. Pure: no fonts, no files.
import { Lexer, type Token, type Tokens } from 'marked';
import { CODE_FONT } from './pdfFontNames';
import type { Content, ContentText, TDocumentDefinitions, StyleDictionary } from 'pdfmake/interfaces';
import { previewUrlTransform } from '../preview/previewUrl';

export const PDF_CREATOR = 'Quillstack';

/** One piece of inline text with its formatting. */
export interface PdfRun {
  text: string;
  bold?: boolean;
  italics?: boolean;
  decoration?: 'lineThrough';
  link?: string;
  style?: string;
}

interface RunFormat {
  bold?: boolean;
  italics?: boolean;
  strike?: boolean;
  link?: string;
}

const pdfStyles: StyleDictionary = {
  h1: { fontSize: 20, bold: true, margin: [0, 16, 0, 8] },
  h2: { fontSize: 16, bold: true, margin: [0, 14, 0, 6] },
  h3: { fontSize: 13, bold: true, margin: [0, 12, 0, 4] },
  h4: { fontSize: 12, bold: true, margin: [0, 10, 0, 4] },
  h5: { fontSize: 11, bold: true, margin: [0, 8, 0, 2] },
  h6: { fontSize: 11, bold: true, italics: true, margin: [0, 8, 0, 2] },
  paragraph: { fontSize: 11, lineHeight: 1.35, margin: [0, 0, 0, 8] },
  // Code in the monospace face the generator is given (see pdfRenderer.ts), so its columns line up.
  codeBlock: { font: CODE_FONT, fontSize: 9, lineHeight: 1.25, margin: [0, 4, 0, 10], preserveLeadingSpaces: true, background: '#f4f4f5' },
  codespan: { font: CODE_FONT, fontSize: 9, background: '#f4f4f5' },
  blockquote: { italics: true, color: '#52525b', margin: [12, 4, 0, 8] },
  tableHeader: { bold: true, fillColor: '#f4f4f5', fontSize: 10 },
  list: { margin: [0, 0, 0, 8] },
  link: { color: '#6d28d9', decoration: 'underline' },
};

function makeRun(text: string, format: RunFormat, style?: string): PdfRun {
  const run: PdfRun = { text };
  if (format.bold) run.bold = true;
  if (format.italics) run.italics = true;
  if (format.strike) run.decoration = 'lineThrough';
  if (format.link !== undefined) run.link = format.link;
  if (style) run.style = style;
  return run;
}

function inlineRuns(tokens: Token[] | undefined, format: RunFormat = {}): PdfRun[] {
  const runs: PdfRun[] = [];
  for (const token of tokens ?? []) {
    switch (token.type) {
      case 'text': {
        const t = token as Tokens.Text;
        if (t.tokens && t.tokens.length > 0) runs.push(...inlineRuns(t.tokens, format));
        else runs.push(makeRun(t.text, format, format.link !== undefined ? 'link' : undefined));
        break;
      }
      case 'escape':
        runs.push(makeRun((token as Tokens.Escape).text, format, format.link !== undefined ? 'link' : undefined));
        break;
      case 'strong':
        runs.push(...inlineRuns((token as Tokens.Strong).tokens, { ...format, bold: true }));
        break;
      case 'em':
        runs.push(...inlineRuns((token as Tokens.Em).tokens, { ...format, italics: true }));
        break;
      case 'del':
        runs.push(...inlineRuns((token as Tokens.Del).tokens, { ...format, strike: true }));
        break;
      case 'link': {
        const link = token as Tokens.Link;
        // A target the preview would not follow is no target in the PDF either: its text stays.
        const target = previewUrlTransform(link.href);
        const inner = target === '' ? format : { ...format, link: target };
        const inside = inlineRuns(link.tokens, inner);
        runs.push(...(inside.length > 0 ? inside : [makeRun(link.href, inner, target === '' ? undefined : 'link')]));
        break;
      }
      case 'codespan':
        runs.push(makeRun((token as Tokens.Codespan).text, format, 'codespan'));
        break;
      case 'br':
        runs.push(makeRun('\n', format));
        break;
      default:
        break;
    }
  }
  return runs;
}

function plainText(tokens: Token[] | undefined): string {
  let out = '';
  for (const token of tokens ?? []) {
    if (token.type === 'image') continue;
    const nested = (token as { tokens?: Token[] }).tokens;
    if (nested && nested.length > 0) out += plainText(nested);
    else if (token.type === 'text' || token.type === 'escape' || token.type === 'codespan') out += (token as Tokens.Text).text;
  }
  return out;
}

function runsToEntry(runs: PdfRun[]): ContentText {
  if (runs.length === 0) return { text: '' };
  if (runs.length === 1) return { ...runs[0], style: runs[0].style ?? 'paragraph' };
  return { text: runs };
}

function paragraphEntry(tokens: Token[] | undefined): ContentText {
  const runs = inlineRuns(tokens);
  if (runs.length === 1) return { ...runs[0], style: 'paragraph' };
  return { text: runs.length === 0 ? '' : runs, style: 'paragraph' };
}

function listItemContent(item: Tokens.ListItem): Content {
  const entries: Content[] = [];
  const nested: Token[] = [];
  for (const token of item.tokens) {
    if (token.type === 'text') entries.push(runsToEntry(inlineRuns([token])));
    else if (token.type === 'paragraph') entries.push(runsToEntry(inlineRuns((token as Tokens.Paragraph).tokens)));
    else if (token.type !== 'checkbox') nested.push(token);
  }
  entries.push(...convertBlocks(nested));
  if (entries.length === 1) return entries[0];
  return { stack: entries };
}

function tableContent(table: Tokens.Table): Content {
  const columns = Math.max(1, table.header.length);
  const cell = (c: Tokens.TableCell | undefined, style: string) => ({ text: plainText(c?.tokens), style });
  const header = Array.from({ length: columns }, (_, i) => cell(table.header[i], 'tableHeader'));
  const rows = table.rows.map((row) => Array.from({ length: columns }, (_, i) => cell(row[i], 'paragraph')));
  return {
    table: { headerRows: 1, widths: Array.from({ length: columns }, () => '*'), body: [header, ...rows] },
    // Lines between rows only, the header's heavier; 8 points between columns, none outside.
    layout: 'lightHorizontalLines',
    margin: [0, 6, 0, 10],
  };
}

function headingLevel(depth: number): 1 | 2 | 3 | 4 | 5 | 6 {
  return Math.min(6, Math.max(1, Math.trunc(depth) || 1)) as 1 | 2 | 3 | 4 | 5 | 6;
}

function convertBlocks(tokens: Token[]): Content[] {
  const out: Content[] = [];
  let seenHeading = false;
  for (const token of tokens) {
    switch (token.type) {
      case 'heading': {
        const heading = token as Tokens.Heading;
        const level = headingLevel(heading.depth);
        const entry: ContentText = { text: plainText(heading.tokens), style: `h${level}` };
        if (level === 1 && seenHeading) entry.pageBreak = 'before';
        seenHeading = true;
        out.push(entry);
        break;
      }
      case 'paragraph':
        out.push(paragraphEntry((token as Tokens.Paragraph).tokens));
        break;
      case 'text':
        // A loose text block outside a list reads as a paragraph.
        out.push(paragraphEntry([token]));
        break;
      case 'code':
        out.push({ text: (token as Tokens.Code).text.replace(/\r?\n$/, ''), style: 'codeBlock' });
        break;
      case 'blockquote': {
        const inner = convertBlocks((token as Tokens.Blockquote).tokens);
        out.push({ stack: inner.length > 0 ? inner : [{ text: '', style: 'paragraph' }], style: 'blockquote' });
        break;
      }
      case 'list': {
        const list = token as Tokens.List;
        const items = list.items.map(listItemContent);
        out.push(list.ordered ? { ol: items, style: 'list' } : { ul: items, style: 'list' });
        break;
      }
      case 'table':
        out.push(tableContent(token as Tokens.Table));
        break;
      case 'hr':
        out.push({
          canvas: [{ type: 'line', x1: 0, y1: 0, x2: 468, y2: 0, lineWidth: 0.5, lineColor: '#e4e4e7' }],
          margin: [0, 10, 0, 10],
        });
        break;
      default:
        break;
    }
  }
  return out;
}

export function buildNotePdfDocument(markdown: string, title: string): TDocumentDefinitions {
  const tokens = new Lexer({ gfm: true, breaks: false }).lex(markdown.trim());
  const blocks = convertBlocks(tokens);
  // A note that opens with its own heading has its title already; the file's name above it
  // would print the title twice.
  const opensWithHeading = tokens.find((t) => t.type !== 'space')?.type === 'heading';
  const heading: Content[] = opensWithHeading ? [] : [{ text: title, style: 'h1', margin: [0, 0, 0, 12] }];
  const body: Content[] = blocks.length > 0 ? blocks : [{ text: '(Empty note)', italics: true, color: '#a1a1aa', style: 'paragraph' }];
  return {
    pageSize: 'A4',
    pageOrientation: 'portrait',
    pageMargins: [54, 54, 54, 54],
    info: { title, creator: PDF_CREATOR },
    defaultStyle: { font: 'Roboto', fontSize: 11, color: '#27272a', lineHeight: 1.35 },
    footer: (currentPage: number, pageCount: number) => ({
      text: `Page ${currentPage} of ${pageCount}`,
      alignment: 'center',
      fontSize: 9,
      color: '#71717a',
      margin: [0, 8, 0, 0],
    }),
    styles: pdfStyles,
    content: [...heading, ...body],
  };
}
