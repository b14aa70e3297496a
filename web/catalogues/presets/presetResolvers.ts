// Turns catalogue entries into the framing texts of a prompt: a template's output value, its role
// text, and the preset the prompt dialogs select first. Pure.
import type { VaultPromptOutputPreset, VaultPromptTemplate, VaultTaxonomyCategory } from '../catalogueTypes';

export interface ResolvedTemplate {
  label: string;
  roleText: string;
  outputInstruction: string;
}

/** A template's output value is a preset's stable key or, where none matches, the instruction itself. */
export function resolvePresetInstruction(keyOrText: string | null | undefined, presets: readonly VaultPromptOutputPreset[]): string {
  const value = (keyOrText ?? '').trim();
  if (value === '') return '';
  const wanted = value.toLowerCase();
  const preset = presets.find((p) => p.stableKey.trim().toLowerCase() === wanted);
  return (preset ? preset.instruction : value).trim();
}

export function resolveTemplate(
  template: VaultPromptTemplate,
  categories: readonly VaultTaxonomyCategory[],
  presets: readonly VaultPromptOutputPreset[],
): ResolvedTemplate {
  let roleText = template.templateRolePrompt.trim();
  if (roleText === '') {
    const wanted = template.roleCategoryLabel.trim().toLowerCase();
    const category = categories.find((c) => c.label.trim().toLowerCase() === wanted);
    roleText = category ? category.rolePrompt.trim() : '';
  }
  return {
    label: template.label,
    roleText,
    outputInstruction: resolvePresetInstruction(template.outputStableKey, presets),
  };
}

export function defaultPresetKey(presets: readonly VaultPromptOutputPreset[]): string {
  if (presets.length === 0) return 'markdown';
  const collator = new Intl.Collator();
  const sorted = [...presets].sort((a, b) => a.sortOrder - b.sortOrder || collator.compare(a.label, b.label));
  const markdown = sorted.find((p) => p.stableKey.toLowerCase() === 'markdown');
  return (markdown ?? sorted[0]).stableKey;
}
