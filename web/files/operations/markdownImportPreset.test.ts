import { describe, expect, it } from 'vitest';
import { markdownImportPreset } from './markdownImportPreset';

describe('the save dialog preset of an outside Markdown file', () => {
  it.each([
    {
      name: 'front matter fills the fields and leaves the body',
      text: '---\ntitle: Road map\ncategory: Finance\ntags: [plans, q1]\nsource: web\n---\n\n# Heading\n\nQ1 goals.',
      preset: {
        body: '# Heading\n\nQ1 goals.',
        title: 'Road map',
        category: 'Finance',
        tagsComma: 'plans, q1',
        fileFrontMatter: [
          ['title', 'Road map'],
          ['category', 'Finance'],
          ['tags', ['plans', 'q1']],
          ['source', 'web'],
        ],
      },
    },
    {
      name: "the file's own date and type, not today and a note",
      text: '---\ndate: 2025-03-04\ntype: reference\ntitle: Old\n---\nText',
      preset: {
        body: 'Text',
        title: 'Old',
        docType: 'reference',
        date: '2025-03-04',
        fileFrontMatter: [
          ['date', '2025-03-04'],
          ['type', 'reference'],
          ['title', 'Old'],
        ],
      },
    },
    {
      name: 'a block without a title takes the first heading',
      text: '---\r\ntags: solo\r\n---\r\n\r\n## Weekly sync\r\nBody',
      preset: { body: '## Weekly sync\r\nBody', title: 'Weekly sync', category: undefined, tagsComma: 'solo', fileFrontMatter: [['tags', 'solo']] },
    },
    {
      name: 'no block: the first heading before the file name',
      text: 'Intro\n\n# The real title\n',
      preset: { body: 'Intro\n\n# The real title\n', title: 'The real title' },
    },
    {
      name: 'neither block nor heading: the file name',
      text: 'just words',
      preset: { body: 'just words', title: 'Meeting notes' },
    },
  ])('$name', async ({ text, preset }) => {
    expect(await markdownImportPreset('/home/me/Downloads/Meeting notes.md', text)).toEqual(preset);
  });
});
