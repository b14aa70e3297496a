// Stand-in categories for a vault that has none yet, so every dialog still offers labels and chips.
import type { VaultTaxonomyCategory } from '../catalogueTypes';

export const builtInTaxonomy: readonly { label: string; tags: readonly string[] }[] = [
  { label: 'Marketing', tags: ['campaign', 'content', 'social', 'email', 'seo'] },
  { label: 'Finance', tags: ['budget', 'forecast', 'invoice', 'tax', 'expense'] },
  { label: 'Coding', tags: ['bug', 'feature', 'refactor', 'api', 'docs'] },
  { label: 'Branding', tags: ['voice', 'guidelines', 'logo', 'palette', 'messaging'] },
  { label: 'Personal', tags: ['journal', 'idea', 'goals', 'reading', 'habits'] },
  { label: 'Legal', tags: ['contract', 'compliance', 'privacy', 'terms', 'review'] },
];

/** Reviewed saves after which silent saving may be switched on (this many counts). */
export const silentSaveUnlockCount = 20;

/** Catalogue lists shown to the user: by position, then label in the user's collation. */
export function sortCatalogueRows<T extends { sortOrder: number; label: string }>(rows: readonly T[]): T[] {
  const collator = new Intl.Collator();
  return [...rows].sort((a, b) => a.sortOrder - b.sortOrder || collator.compare(a.label, b.label));
}

export function taxonomyLabels(taxonomy: readonly VaultTaxonomyCategory[] | null | undefined): string[] {
  if (!taxonomy || taxonomy.length === 0) return builtInTaxonomy.map((c) => c.label);
  return sortCatalogueRows(taxonomy).map((c) => c.label);
}

/** Built-in labels match exactly, capitals included. */
export function builtInTagsFor(label: string): string[] {
  const wanted = label.trim();
  const found = builtInTaxonomy.find((c) => c.label === wanted);
  return found ? [...found.tags] : [];
}

export function suggestedTagsFor(categoryName: string | null | undefined, taxonomy: readonly VaultTaxonomyCategory[] | null | undefined): string[] {
  const name = (categoryName ?? '').trim();
  if (name === '') return [];
  const wanted = name.toLowerCase();
  const category = (taxonomy ?? []).find((c) => c.label.trim().toLowerCase() === wanted);
  if (category && category.tags.length > 0) return [...category.tags];
  return builtInTagsFor(name);
}
