import { beforeEach, describe, expect, it } from 'vitest';
import { parseMaxExpansion, parseStrictness, parseSwitch, parseThresholdBias, readSearchSettings } from './searchSettings';

describe('search settings as stored', () => {
  it.each([
    { stored: '2.6', out: 4 },
    { stored: '17.5', out: 18 },
    { stored: '31', out: 30 },
    { stored: 'abc', out: 10 },
    { stored: '', out: 4 },
    { stored: null, out: 10 },
    { stored: 'Infinity', out: 10 },
  ])('maximum expansion $stored', ({ stored, out }) => {
    expect(parseMaxExpansion(stored)).toBe(out);
  });

  it.each([
    { stored: '-1', out: -0.15 },
    { stored: '0.4', out: 0.15 },
    { stored: '0.05', out: 0.05 },
    { stored: 'abc', out: 0 },
    { stored: null, out: 0 },
    { stored: '', out: 0 },
  ])('threshold bias $stored', ({ stored, out }) => {
    expect(parseThresholdBias(stored)).toBe(out);
  });

  it.each([
    { stored: 'broad', out: 'broad' },
    { stored: 'Broad', out: 'balanced' },
    { stored: null, out: 'balanced' },
  ])('strictness $stored', ({ stored, out }) => {
    expect(parseStrictness(stored)).toBe(out);
  });

  it('switches are on only for "1"', () => {
    expect([parseSwitch('1'), parseSwitch('true'), parseSwitch(null)]).toEqual([true, false, false]);
  });

  describe('from web storage', () => {
    beforeEach(() => localStorage.clear());

    it('takes values left under earlier keys and moves them', () => {
      localStorage.setItem('murrowen.semanticMaxExpansion', '17.5');
      localStorage.setItem('quorVale.semanticStrictness', 'conservative');
      localStorage.setItem('quillstack.searchMatchBadges', '1');
      localStorage.setItem('mirrowen.showFileIndexMetadata', '1');
      expect(readSearchSettings()).toEqual({
        semanticStrictness: 'conservative',
        showSemanticDebugScores: false,
        showSearchMatchBadges: true,
        semanticThresholdBias: 0,
        semanticMaxExpansion: 18,
        showFileIndexMetadata: false,
      });
      expect(localStorage.getItem('quillstack.semanticMaxExpansion')).toBe('17.5');
      expect(localStorage.getItem('murrowen.semanticMaxExpansion')).toBeNull();
    });
  });
});
