import { describe, expect, it } from 'vitest';
import { fileFrontMatterEntries, fileFrontMatterJson, fileFrontMatterPreview } from './fileFrontMatter';
import { loadFrontMatterYaml } from '../notes/frontMatterYaml';
import type { NoteDetailsFields } from './noteDetailsForm';

// The file as "Add file…" reads it, and the dialog's fields as they were filled from it.
const FILE = 'title: Road map\ndate: 2025-03-04\nauthor: Ana\ntags: plans\nsource: web';
const file = fileFrontMatterEntries(loadFrontMatterYaml(FILE) as Record<string, unknown>);
const start: NoteDetailsFields = { title: 'Road map', docType: 'note', category: '', date: '2025-03-04', tagsText: 'plans' };

describe("an imported file's front matter", () => {
  it.each([
    {
      name: 'fields left as they started keep the file’s values; the save’s own keys come after',
      fields: start,
      sent: { title: 'Road map', date: '2025-03-04', author: 'Ana', tags: 'plans', source: 'web', type: 'note' },
    },
    {
      name: 'fields the user changed take the form’s values in the file’s places',
      fields: { ...start, title: 'Plan', date: '2025-04-01', tagsText: 'plans, q2', category: 'Finance' },
      sent: { title: 'Plan', date: '2025-04-01', author: 'Ana', tags: ['plans', 'q2'], source: 'web', type: 'note', category: 'Finance' },
    },
  ])('$name', ({ fields, sent }) => {
    const json = fileFrontMatterJson(file, start, fields);
    expect(JSON.parse(json)).toEqual(sent);
    expect(Object.keys(JSON.parse(json))).toEqual(Object.keys(sent));
  });

  it('a category cleared in the form removes the file’s', () => {
    const withCategory = fileFrontMatterEntries({ title: 'T', category: 'Legal' });
    const from = { ...start, title: 'T', category: 'Legal' };
    expect(JSON.parse(fileFrontMatterJson(withCategory, from, { ...from, category: '' })).category).toBe('');
  });

  it('a date with a time stays whole, and a plain date stays a date text', () => {
    const entries = fileFrontMatterEntries(loadFrontMatterYaml('a: 2025-03-04\nb: 2025-03-04T10:20:00Z\nc: [2024-01-01]') as Record<string, unknown>);
    expect(entries).toEqual([
      ['a', '2025-03-04'],
      ['b', '2025-03-04T10:20:00.000Z'],
      ['c', ['2024-01-01']],
    ]);
  });

  it('the preview shows the keys in the order they will be written', () => {
    expect(Object.keys(fileFrontMatterPreview(file, start, start, '(assigned on save)'))).toEqual(['title', 'date', 'author', 'tags', 'source', 'type']);
  });
});
