import { beforeEach, describe, expect, it } from 'vitest';
import { readChatToneSetting } from './chatTone';

describe('readChatToneSetting', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    { stored: { 'quillstack.chatTone': 'coach' }, tone: 'coach' },
    { stored: { 'mirrowen.chatTone': 'friendly' }, tone: 'friendly' },
    { stored: { 'quillstack.chatTone': 'loud', 'quorVale.chatTone.s1': 'concise' }, tone: 'concise' },
    { stored: { 'quorVale.chatTone.s1': 'nonsense', 'quorVale.chatTone.s2': 'creative' }, tone: 'creative' },
    { stored: { 'quorVale.chatToneX': 'creative' }, tone: 'default' },
    { stored: {}, tone: 'default' },
  ])('$stored gives $tone', ({ stored, tone }) => {
    for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
    expect(readChatToneSetting()).toBe(tone);
  });

  it('the scan moves and removes nothing', () => {
    localStorage.setItem('quorVale.chatTone.s1', 'concise');
    readChatToneSetting();
    expect(localStorage.getItem('quorVale.chatTone.s1')).toBe('concise');
    expect(localStorage.getItem('quillstack.chatTone')).toBeNull();
  });
});
