import { describe, expect, it } from 'vitest';
import { stripFrontMatter } from './stripFrontMatter';
import { resolveNoteImagePath } from './resolveNoteImagePath';
import { previewUrlTransform } from './previewUrl';

describe('stripFrontMatter', () => {
  it.each([
    { name: 'byte-order mark and blank lines', text: '\uFEFF---\ntitle: A\n---\n\n\nBody', body: 'Body' },
    { name: 'never closed', text: '---\ntitle: A', body: '---\ntitle: A' },
    { name: 'never closed, mark kept', text: '\uFEFF---\ntitle: A\n', body: '\uFEFF---\ntitle: A\n' },
    { name: 'earlier CR LF close wins', text: '---\r\na: 1\r\n---\r\nText\n---\nMore', body: 'Text\n---\nMore' },
    { name: 'earlier LF close wins', text: '---\na: 1\n---\nText\r\n---\r\nMore', body: 'Text\r\n---\r\nMore' },
    { name: 'no front matter', text: 'Plain\n---\nrule', body: 'Plain\n---\nrule' },
    { name: 'dashes not alone on the first line', text: '----\na\n---\nb', body: '----\na\n---\nb' },
    { name: 'closing line at the very end', text: '---\na: 1\n---', body: '---\na: 1\n---' },
    { name: 'unicode white space after the block', text: '---\na: 1\n---\n\u00a0\u2003 Body', body: 'Body' },
  ])('$name', ({ text, body }) => {
    expect(stripFrontMatter(text)).toBe(body);
  });
});

describe('resolveNoteImagePath', () => {
  it.each([
    { note: 'projects/plan.md', src: 'images/a.png', path: 'projects/images/a.png' },
    { note: 'plan.md', src: './a.png', path: 'a.png' },
    { note: 'a/b/c.md', src: '.\\img\\x.png', path: 'a/b/img/x.png' },
    { note: 'a/b/c.md', src: 'img\\x.png', path: 'a/b/img/x.png' },
    { note: 'a/c.md', src: '../up.png', path: 'a/../up.png' },
    { note: 'plan.md', src: 'Inbox/diagram%20one.png', path: 'Inbox/diagram one.png' },
    { note: 'Проекты/план.md', src: '%D1%81%D1%85%D0%B5%D0%BC%D0%B0.png', path: 'Проекты/схема.png' },
    { note: 'plan.md', src: '100%.png', path: '100%.png' },
  ])('$src in $note', ({ note, src, path }) => {
    expect(resolveNoteImagePath(note, src)).toBe(path);
  });
});

describe('previewUrlTransform', () => {
  it.each([
    { url: 'https://example.com/a', out: 'https://example.com/a' },
    { url: 'MAILTO:a@b.c', out: 'MAILTO:a@b.c' },
    { url: 'xmpp:a@b.c', out: 'xmpp:a@b.c' },
    { url: 'javascript:alert(1)', out: '' },
    { url: 'JavaScript:alert(1)', out: '' },
    { url: 'data:image/png;base64,AAAA', out: '' },
    { url: 'vbscript:x', out: '' },
    { url: 'LUCIDE://Star?color=red', out: 'LUCIDE://Star?color=red' },
    { url: 'notes/plan.md', out: 'notes/plan.md' },
    { url: 'a/b:c', out: 'a/b:c' },
    { url: '#x:y', out: '#x:y' },
  ])('$url', ({ url, out }) => {
    expect(previewUrlTransform(url)).toBe(out);
  });
});
