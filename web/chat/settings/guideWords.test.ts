import { describe, expect, it } from 'vitest';
import guideText from '../../shell/guide/userGuide.md?raw';
import { webSearchChipLabel } from '../core/chatSessionModel';

describe('the guide on the chat settings bar', () => {
  it('describes the web search switch by the labels the switch shows, and no choice it does not offer', () => {
    const line = guideText.split('\n').find((l) => l.startsWith('- **Web search**'));
    expect(line).toBeDefined();
    for (const pref of ['auto', 'off']) expect(line).toContain(`**${webSearchChipLabel(pref)}**`);
    expect(line).not.toMatch(/Always|\*Auto\*/);
  });
});
