import { describe, expect, it } from 'vitest';
import type { VaultTaxonomyCategory } from '../catalogueTypes';
import { suggestedTagsFor, taxonomyLabels } from './builtInTaxonomy';

const cat = (label: string, sortOrder: number, tags: string[] = []): VaultTaxonomyCategory => ({
  id: sortOrder,
  label,
  rolePrompt: '',
  sortOrder,
  tags,
});

describe('taxonomyLabels', () => {
  it.each([
    { name: 'no list', list: undefined, labels: ['Marketing', 'Finance', 'Coding', 'Branding', 'Personal', 'Legal'] },
    { name: 'empty list', list: [], labels: ['Marketing', 'Finance', 'Coding', 'Branding', 'Personal', 'Legal'] },
    { name: 'by sort order, ties by label', list: [cat('Zed', 1), cat('beta', 0), cat('Alpha', 0)], labels: ['Alpha', 'beta', 'Zed'] },
  ])('$name', ({ list, labels }) => {
    expect(taxonomyLabels(list)).toEqual(labels);
  });
});

describe('suggestedTagsFor', () => {
  const vault = [cat(' Research ', 0, ['paper', 'lab']), cat('Finance', 1, [])];
  it.each([
    { category: '  ', tags: [] },
    { category: 'research', tags: ['paper', 'lab'] },
    { category: 'Finance', tags: ['budget', 'forecast', 'invoice', 'tax', 'expense'] },
    { category: ' Legal ', tags: ['contract', 'compliance', 'privacy', 'terms', 'review'] },
    { category: 'legal', tags: [] },
    { category: 'Unknown', tags: [] },
  ])('"$category"', ({ category, tags }) => {
    expect(suggestedTagsFor(category, vault)).toEqual(tags);
  });
});
