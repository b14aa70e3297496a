// One chip per tag suggested for the chosen category; a chip adds or removes its tag.
import type { VaultTaxonomyCategory } from '../../catalogues/catalogueTypes';
import { suggestedTagsFor } from '../../catalogues/categories/builtInTaxonomy';
import { splitTags, toggleTagInList } from '../notes/noteText';

export interface SuggestedTagChipsProps {
  category: string;
  tagsComma: string;
  onTagsCommaChange(next: string): void;
  vaultTaxonomy: VaultTaxonomyCategory[];
}

export function SuggestedTagChips({ category, tagsComma, onTagsCommaChange, vaultTaxonomy }: SuggestedTagChipsProps) {
  const suggestions = suggestedTagsFor(category, vaultTaxonomy);
  if (suggestions.length === 0) return null;
  const chosen = new Set(splitTags(tagsComma).map((t) => t.toLowerCase()));
  return (
    <div className="qv-tag-chips">
      <p>
        Suggested tags for <strong>{category.trim()}</strong> — click to add or remove. You can still type your own below.
      </p>
      <div className="qv-tag-chip-row">
        {suggestions.map((tag) => (
          <button
            key={tag}
            type="button"
            className="qv-tag-chip"
            aria-pressed={chosen.has(tag.toLowerCase())}
            onClick={() => onTagsCommaChange(toggleTagInList(tagsComma, tag))}
          >
            {tag}
          </button>
        ))}
      </div>
      <p className="qv-form-help">
        Tag suggestions follow the category row in Settings (vault taxonomy). Unknown categories fall back to the built-in list when needed.
      </p>
    </div>
  );
}
