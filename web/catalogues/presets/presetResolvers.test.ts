import { describe, expect, it } from 'vitest';
import { builtInOutputPresets } from './builtInOutputPresets';
import { defaultPresetKey, resolvePresetInstruction, resolveTemplate } from './presetResolvers';
import type { VaultPromptOutputPreset, VaultPromptTemplate, VaultTaxonomyCategory } from '../catalogueTypes';

const preset = (stableKey: string, sortOrder: number, label = stableKey, instruction = `do ${stableKey}`) =>
  ({ stableKey, label, instruction, sortOrder }) satisfies VaultPromptOutputPreset;

const template = (over: Partial<VaultPromptTemplate>): VaultPromptTemplate => ({
  stableKey: 't',
  label: 'T',
  roleCategoryLabel: '',
  templateRolePrompt: '',
  templateTags: [],
  leadQuestion: '',
  outputStableKey: '',
  sortOrder: 0,
  ...over,
});

const category = (label: string, rolePrompt: string): VaultTaxonomyCategory => ({
  id: 1,
  label,
  rolePrompt,
  sortOrder: 0,
  tags: [],
});

describe('resolvePresetInstruction', () => {
  it.each([
    { value: 'MARKDOWN', out: builtInOutputPresets[0].instruction },
    { value: '  plain ', out: builtInOutputPresets[1].instruction },
    { value: '  Answer in haiku.  ', out: 'Answer in haiku.' },
    { value: 'nope', out: 'nope' },
    { value: '   ', out: '' },
    { value: null, out: '' },
  ])('$value', ({ value, out }) => {
    expect(resolvePresetInstruction(value, builtInOutputPresets)).toBe(out);
  });

  it('matches a stored key with blanks and trims the instruction', () => {
    expect(resolvePresetInstruction('brief', [preset(' Brief ', 0, 'B', '  Be brief.  ')])).toBe('Be brief.');
  });
});

describe('resolveTemplate', () => {
  const categories = [category('Coding', '  You review code.  '), category('Legal', 'You read contracts.')];

  it.each([
    { name: 'own role text wins', over: { templateRolePrompt: ' Mine ', roleCategoryLabel: 'Coding' }, role: 'Mine' },
    { name: 'category in another case', over: { roleCategoryLabel: ' coding ' }, role: 'You review code.' },
    { name: 'unknown category', over: { roleCategoryLabel: 'Other' }, role: '' },
    { name: 'no category', over: {}, role: '' },
  ])('$name', ({ over, role }) => {
    const out = resolveTemplate(template({ ...over, outputStableKey: 'structured', label: 'Lbl' }), categories, builtInOutputPresets);
    expect(out).toEqual({ label: 'Lbl', roleText: role, outputInstruction: builtInOutputPresets[2].instruction });
  });
});

describe('defaultPresetKey', () => {
  it.each([
    { name: 'empty list', presets: [], out: 'markdown' },
    { name: 'built-ins', presets: [...builtInOutputPresets].reverse(), out: 'markdown' },
    { name: 'no markdown: first by order', presets: [preset('b', 2), preset('a', 1)], out: 'a' },
    { name: 'ties by label', presets: [preset('z', 1, 'Zed'), preset('y', 1, 'Alpha')], out: 'y' },
    { name: 'markdown in capitals', presets: [preset('x', 0), preset('MarkDown', 5)], out: 'MarkDown' },
  ])('$name', ({ presets, out }) => {
    expect(defaultPresetKey(presets)).toBe(out);
  });
});
