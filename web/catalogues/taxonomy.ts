// The category choices and tag suggestions that the note dialogs offer: the vault's own
// categories, or the built-in set when the vault has none.
import type { VaultTaxonomyCategory } from './types';

export interface BuiltInCategory {
  label: string;
  tags: readonly string[];
}

export const builtInTaxonomy: readonly BuiltInCategory[] = Object.freeze([
  { label: 'Marketing', tags: ['campaign', 'content', 'social', 'email', 'seo'] },
  { label: 'Finance', tags: ['budget', 'forecast', 'invoice', 'tax', 'expense'] },
  { label: 'Coding', tags: ['bug', 'feature', 'refactor', 'api', 'docs'] },
  { label: 'Branding', tags: ['voice', 'guidelines', 'logo', 'palette', 'messaging'] },
  { label: 'Personal', tags: ['journal', 'idea', 'goals', 'reading', 'habits'] },
  { label: 'Legal', tags: ['contract', 'compliance', 'privacy', 'terms', 'review'] },
]);

export function taxonomyLabels(taxonomy: readonly VaultTaxonomyCategory[] | null | undefined): string[] {
  if (!taxonomy || taxonomy.length === 0) return builtInTaxonomy.map((c) => c.label);
  const collator = new Intl.Collator();
  return [...taxonomy]
    .sort((a, b) => a.sortOrder - b.sortOrder || collator.compare(a.label, b.label))
    .map((c) => c.label);
}

export function builtInTagsFor(label: string): string[] {
  return [...(builtInTaxonomy.find((c) => c.label === label)?.tags ?? [])];
}

export function suggestedTagsFor(category: string, taxonomy: readonly VaultTaxonomyCategory[] | null | undefined): string[] {
  const name = category.trim();
  if (name === '') return [];
  const lower = name.toLowerCase();
  const own = (taxonomy ?? []).find((c) => c.label.trim().toLowerCase() === lower);
  if (own && own.tags.length > 0) return [...own.tags];
  return builtInTagsFor(name);
}
