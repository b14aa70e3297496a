import { describe, expect, it } from 'vitest';
import { builtInTagsFor, suggestedTagsFor, taxonomyLabels } from './builtInTaxonomy';
import type { VaultTaxonomyCategory } from '../catalogueTypes';

const cat = (label: string, sortOrder: number, tags: string[] = []): VaultTaxonomyCategory => ({ id: sortOrder, label, rolePrompt: '', sortOrder, tags });

describe('taxonomyLabels', () => {
  it('orders by position, breaks ties by label, keeps labels as stored', () => {
    expect(taxonomyLabels([cat('Zeta', 1), cat(' beta', 0), cat('Alpha', 1), cat('alpha2', 0)])).toEqual([' beta', 'alpha2', 'Alpha', 'Zeta']);
  });
  it('falls back to the built-in labels', () => {
    const builtIn = ['Marketing', 'Finance', 'Coding', 'Branding', 'Personal', 'Legal'];
    expect(taxonomyLabels([])).toEqual(builtIn);
    expect(taxonomyLabels(undefined)).toEqual(builtIn);
  });
});

describe('suggestedTagsFor and builtInTagsFor', () => {
  const vault = [cat('Research', 0, ['paper', 'notes']), cat('Finance', 1, [])];
  it.each([
    ['vault category in other capitals', ' research ', ['paper', 'notes']],
    ['vault category without tags falls back to built-in', 'Finance', ['budget', 'forecast', 'invoice', 'tax', 'expense']],
    ['built-in label matches only in its own capitals', 'marketing', []],
    ['built-in label exactly', ' Marketing ', ['campaign', 'content', 'social', 'email', 'seo']],
    ['empty name', '  ', []],
  ])('%s', (_n, name, expected) => {
    expect(suggestedTagsFor(name, vault)).toEqual(expected);
  });
  it('built-in tags need the exact label', () => {
    expect(builtInTagsFor('LEGAL')).toEqual([]);
    expect(builtInTagsFor('Legal ')).toEqual(['contract', 'compliance', 'privacy', 'terms', 'review']);
  });
});
