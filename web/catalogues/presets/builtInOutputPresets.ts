// The output formats every open vault offers when its own preset list is empty or cannot be read;
// the same three rows a new vault index is seeded with. The instructions go to the model verbatim.
import type { VaultPromptOutputPreset } from '../catalogueTypes';

export const builtInOutputPresets: readonly VaultPromptOutputPreset[] = Object.freeze([
  {
    stableKey: 'markdown',
    label: 'Markdown',
    instruction: 'Please format your response in Markdown (headings, lists where helpful; fenced code blocks only for code).',
    sortOrder: 0,
  },
  {
    stableKey: 'plain',
    label: 'Plain text',
    instruction: 'Please respond in plain text only (no Markdown or other markup).',
    sortOrder: 1,
  },
  {
    stableKey: 'structured',
    label: 'Structured outline',
    instruction: 'Please respond using clear numbered sections and sub-bullets (outline style).',
    sortOrder: 2,
  },
]);
