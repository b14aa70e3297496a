import { describe, expect, it } from 'vitest';
import {
  checkNoteIntake,
  dropRepeatedTitleLine,
  exceedsPreviewLimit,
  importKindForPath,
  importRefusalMessage,
  importTitleFromPath,
  largeNoteSavedNotice,
  looksLikeRawApiOutput,
  pathExtension,
  pdfLineHeadingLevel,
  pdfTextHeadings,
  pdfTextToMarkdown,
  pdfTitleFromPath,
  splitNoteBody,
} from './noteIntake';

const body = (n: number) => 'x'.repeat(n);

function rawJson(length: number, keys = true): string {
  const head = keys ? '{"answer":"a","sources":[],"pad":"' : '{"reply":"a","refs":[],"pad":"';
  return head + 'p'.repeat(length - head.length - 2) + '"}';
}

describe('note intake', () => {
  it.each([
    { n: 100_000, kind: 'allow' },
    { n: 100_001, kind: 'confirm', message: 'This note is over 100,000 characters. Save anyway?' },
    { n: 500_000, kind: 'confirm' },
    { n: 500_001, kind: 'block', message: 'This note exceeds the 500,000 character limit. Split it into multiple notes.' },
  ])('a body of $n characters', ({ n, kind, message }) => {
    const verdict = checkNoteIntake(body(n));
    expect(verdict.kind).toBe(kind);
    if (message) expect(verdict).toEqual({ kind, message });
  });

  it('binary content is blocked before the length is looked at', () => {
    expect(checkNoteIntake('a\u0000b')).toEqual({
      kind: 'block',
      message: 'This note contains invalid binary content and cannot be saved.',
    });
    expect(checkNoteIntake(body(600_000) + '\u0000').kind).toBe('block');
    expect((checkNoteIntake(body(600_000) + '\u0000') as { message: string }).message).toMatch(/binary/);
  });

  it.each([
    { name: 'a 3,000-character object with both keys', text: rawJson(3000), raw: true },
    { name: 'the same at 1,999 characters', text: rawJson(1999), raw: false },
    { name: 'the same at 2,000 characters', text: rawJson(2000), raw: true },
    { name: 'an array', text: `[${rawJson(3000)}]`, raw: false },
    { name: 'text that mentions both quoted keys', text: `{ "ANSWER" then "Sources" ${body(2500)}`, raw: true },
    { name: 'an object with other keys', text: rawJson(3000, false), raw: false },
    {
      name: 'sources that is not a list (parsed)',
      text: `{"answer":1,"sources":{},"p":"${body(2500)}"}`.replace('"sources"', '"sources"'),
      raw: true,
    },
    { name: 'white space around it', text: `\n  ${rawJson(3000)}  \n`, raw: true },
  ])('raw API output: $name', ({ text, raw }) => {
    expect(looksLikeRawApiOutput(text)).toBe(raw);
    if (raw) expect(checkNoteIntake(text)).toEqual({ kind: 'block', message: expect.stringMatching(/raw API/) });
  });

  it('parses only when the quoted keys are not both there', () => {
    const keysUnquotedInText = `{"answer": 1, "sources": [], "x": "${body(2500)}"}`.replace('"sources"', '"sou\\u0072ces"');
    expect(looksLikeRawApiOutput(keysUnquotedInText)).toBe(true);
    expect(looksLikeRawApiOutput(keysUnquotedInText.replace('[]', '{}'))).toBe(false);
  });

  it.each([
    { n: 50_000, notice: null },
    { n: 50_001, notice: 'This note is very large (50,001 characters). Preview may be slow, and chat attach has per-file limits.' },
    { n: 60_000, notice: 'This note is very large (60,000 characters). Preview may be slow, and chat attach has per-file limits.' },
    { n: 100_000, notice: expect.stringMatching(/100,000 characters/) },
    { n: 100_001, notice: null },
    { n: 120_000, notice: null },
  ])('large-note notice at $n', ({ n, notice }) => {
    expect(largeNoteSavedNotice(body(n))).toEqual(notice);
  });

  it('the preview limit is 50,000', () => {
    expect(exceedsPreviewLimit(50_000)).toBe(false);
    expect(exceedsPreviewLimit(50_001)).toBe(true);
  });
});

describe('splitting a body too long to save', () => {
  it.each([
    { name: 'within the limit', body: 'abc', limit: 5, parts: ['abc'] },
    { name: 'empty', body: '', limit: 5, parts: [''] },
    { name: 'after the last blank line that fits', body: 'aa\n\nbb\n\ncccc', limit: 8, parts: ['aa\n\nbb\n\n', 'cccc'] },
    { name: 'after a line break without blank lines', body: 'aaa\nbbb\nccc', limit: 9, parts: ['aaa\nbbb\n', 'ccc'] },
    { name: 'at the limit in one long line', body: 'abcdefgh', limit: 3, parts: ['abc', 'def', 'gh'] },
    { name: 'never inside a surrogate pair', body: 'ab\u{1D11E}cd', limit: 3, parts: ['ab', '\u{1D11E}c', 'd'] },
  ])('$name', ({ body: text, limit, parts }) => {
    const got = splitNoteBody(text, limit);
    expect(got).toEqual(parts);
    expect(got.join('')).toBe(text);
  });

  it('gives parts that the save check allows, at the real limit', () => {
    const paragraph = 'word '.repeat(2_000) + '\n\n';
    const parts = splitNoteBody(paragraph.repeat(60));
    expect(parts.length).toBe(2);
    for (const part of parts) expect(checkNoteIntake(part).kind).not.toBe('block');
  });
});

describe('import kinds', () => {
  it.each([
    { path: 'notes.MARKDOWN', ext: 'markdown', kind: 'markdown' },
    { path: 'C:\\x\\a.b.TXT', ext: 'txt', kind: 'plain-text' },
    { path: 'dir.v2/report.PDF', ext: 'pdf', kind: 'pdf' },
    { path: '/x/.md', ext: '', kind: 'reject' },
    { path: 'README', ext: '', kind: 'reject' },
    { path: 'name.', ext: '', kind: 'reject' },
    { path: 'C:\\files\\data.json', ext: 'json', kind: 'reject' },
  ])('$path', ({ path, ext, kind }) => {
    expect(pathExtension(path)).toBe(ext);
    expect(importKindForPath(path)).toBe(kind);
  });

  it.each([
    { path: 'C:\\files\\data.json', text: /not data files/ },
    { path: 'Budget.XLSX', text: /not spreadsheet files/ },
    { path: 'deck.ppt', text: /not PowerPoint files.*Add file\u2026\.$/ },
    { path: 'letter.docx', text: /Word files directly.*\u2014/ },
    { path: 'pic.svg', text: /!\[\]\(\.\/filename\.png\)/ },
    {
      path: 'report.rtf',
      text: /^Quillstack stores Markdown notes \(\.md\), not \.rtf files\. Choose a \.md, \.txt, or \.pdf file, or paste text into a new note\. \(report\.rtf\)$/,
    },
    { path: 'a/folder/', text: /not \.\? files\. Choose .* new note\.$/ },
    { path: 'README', text: /not \.\? files\..* \(README\)$/ },
  ])('refusal of $path', ({ path, text }) => {
    expect(importRefusalMessage(path)).toMatch(text);
  });

  it.each([
    { path: 'C:\\x\\Meeting.MD', title: 'Meeting', pdf: 'Meeting.MD' },
    { path: 'C:\\x\\.md', title: 'note', pdf: '.md' },
    { path: 'C:\\x\\.pdf', title: 'note', pdf: 'document' },
    { path: '/a/ Plan.Pdf ', title: 'Plan.Pdf', pdf: 'Plan.Pdf' },
    { path: '/a/Scan.PDF', title: 'Scan', pdf: 'Scan' },
  ])('titles of $path', ({ path, title, pdf }) => {
    expect(importTitleFromPath(path)).toBe(title);
    expect(pdfTitleFromPath(path)).toBe(pdf);
  });
});

describe('PDF text to Markdown', () => {
  const sentence50 = 'This sentence has exactly fifty characters in it..';

  it.each([
    { line: '1. Introduction', level: 2 },
    { line: '2.3) Risks', level: 3 },
    { line: '1.2.3. Detail', level: 4 },
    { line: '1.2.3.4. Detail', level: 4 },
    { line: '1.2 Scope', level: null },
    { line: 'Page 3 of 10', level: null },
    { line: 'page 12', level: null },
    { line: '\u2022 bullet Item Text', level: null },
    { line: '- Item Two Here', level: null },
    { line: '12345', level: null },
    { line: 'https://example.com/Some Title', level: null },
    { line: 'CHAPTER 2 - RESULTS', level: 2 },
    { line: 'Chapter 3: Costs', level: 2 },
    { line: 'Part IV. Outlook', level: 2 },
    { line: 'SUMMARY', level: 2 },
    { line: 'NOTE.', level: null },
    { line: 'A1 B2', level: null },
    { line: `## ${'w '.repeat(70)}`, level: 2 },
    { line: `####### ${'w '.repeat(70)}`, level: null },
    { line: Array.from({ length: 19 }, () => 'Word').join(' '), level: null },
  ])('level of $line', ({ line, level }) => {
    expect(pdfLineHeadingLevel(line.trim(), false, null)).toBe(level);
  });

  it.each([
    { line: 'Annual Report 2024', first: true, next: sentence50, level: 2 },
    { line: 'Annual Report 2024', first: true, next: 'Too short line.', level: null },
    { line: 'Annual Report 2024', first: false, next: null, level: null },
    { line: 'Annual Report 2024', first: true, next: null, level: 2 },
    { line: 'the quiet report of a year', first: true, next: 'x'.repeat(40), level: 3 },
    { line: 'the quiet report of a year', first: true, next: 'x'.repeat(39), level: null },
    { line: 'the quiet report of a year', first: false, next: 'x'.repeat(60), level: null },
    { line: 'the quiet report, of a year,', first: true, next: 'x'.repeat(60), level: null },
  ])('$line before $next', ({ line, first, next, level }) => {
    expect(pdfLineHeadingLevel(line, first, next)).toBe(level);
  });

  it('the line pass trims, marks headings, keeps two blank lines and reads CR line ends', () => {
    const text = '  1. Scope  \r\nplain words here that run on.\r\r\r\r\rnext para\n\n\n';
    expect(pdfTextHeadings(text)).toBe('## 1. Scope\nplain words here that run on.\n\n\nnext para');
    expect(pdfTextHeadings('#  SUMMARY\n# 1. Already marked')).toBe('## SUMMARY\n# 1. Already marked');
  });

  it.each([
    { body: '\n\n## Q3 report\nRest', title: 'Q3 report', out: 'Rest' },
    { body: 'Q3 REPORT\n\nRevenue', title: 'Q3 report', out: 'Revenue' },
    { body: 'Q3 report summary\nRest', title: 'Q3 report', out: 'Q3 report summary\nRest' },
    { body: 'Привет\nRest', title: 'Отчёт', out: 'Rest' },
    { body: '', title: 'x', out: '' },
  ])('drop repeated title from $body', ({ body, title, out }) => {
    expect(dropRepeatedTitleLine(body, title)).toBe(out);
  });

  it('builds the note with title, body and footer', () => {
    expect(pdfTextToMarkdown('C:\\Docs\\Q3 report.pdf', 'Q3 REPORT\n\nRevenue grew in all regions.')).toBe(
      '# Q3 report\n\nRevenue grew in all regions.\n\n---\n\n*Imported from PDF: `Q3 report.pdf`*',
    );
    expect(pdfTextToMarkdown('/x/Empty.pdf', ' \n \n')).toBe('# Empty\n\n---\n\n*Imported from PDF: `Empty.pdf`*');
  });
});
