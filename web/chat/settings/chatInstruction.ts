// The one instruction text a chat request carries as `tone`: the template's role, the base rules
// (language, tone, formatting) and the template's output preference. Pure.
import { resolveTemplate } from '../../catalogues/presets/presetResolvers';
import type { VaultPromptOutputPreset, VaultPromptTemplate, VaultTaxonomyCategory } from '../../catalogues/catalogueTypes';
import { chatTones } from './chatVocabulary';

export const sameLanguageRule = "Always reply in the same language as the user's latest message.";

const RICH_REPLIES_LINES = [
  'Format replies for readability using Markdown:',
  '- Use ## or ### headings to break longer answers into scannable sections.',
  '- Use bullet or numbered lists for steps, options, or takeaways.',
  '- Use **bold** for key terms; use fenced code blocks for code or logs.',
  '- Add occasional Unicode emoji (about 1\u20133 per reply) as section or list markers when they aid scanning (e.g. \u2705 tip, \u26A0\uFE0F caution).',
  '- Keep one-line or very short answers plain \u2014 do not add headings or emoji to yes/no replies.',
];

export function toneInstruction(tone: string): string {
  const block = chatTones.find((t) => t.value === tone)?.block;
  if (!block) return '';
  return ['Use the following tone for all responses in this conversation:', `Tone: ${block.tone}`, `Style notes: ${block.styleNotes}`].join('\n');
}

export function richRepliesInstruction(richReplies: boolean): string {
  return richReplies ? RICH_REPLIES_LINES.join('\n') : '';
}

export function baseChatRules(tone: string, richReplies: boolean): string {
  return [sameLanguageRule, toneInstruction(tone), richRepliesInstruction(richReplies)].filter((p) => p !== '').join('\n\n');
}

export interface ChatInstructionInput {
  tone: string;
  richReplies: boolean;
  template?: VaultPromptTemplate | null;
  taxonomy: readonly VaultTaxonomyCategory[];
  outputPresets: readonly VaultPromptOutputPreset[];
}

export function buildChatInstruction({ tone, richReplies, template, taxonomy, outputPresets }: ChatInstructionInput): string {
  const resolved = template ? resolveTemplate(template, taxonomy, outputPresets) : null;
  const blocks: string[] = [];
  if (resolved && resolved.roleText !== '') blocks.push(`Role (from prompt template "${resolved.label}"):\n${resolved.roleText}`);
  blocks.push(baseChatRules(tone, richReplies));
  if (resolved && resolved.outputInstruction !== '')
    blocks.push(`Output format preference (from template "${resolved.label}"):\n${resolved.outputInstruction}`);
  return blocks.join('\n\n');
}
