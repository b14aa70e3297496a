// How the five search settings are read from and written to web storage: unreadable or foreign
// values keep the defaults, numbers are held within their ranges.
import { readSetting, writeSetting } from '../../shell/settings/settingsStorage';
import { SETTING } from '../../shell/settings/settingKeys';
import type { SemanticStrictness } from '../vault/vaultTypes';

export const THRESHOLD_BIAS_LIMIT = 0.15;
export const MIN_EXPANSION = 4;
export const MAX_EXPANSION = 30;
export const DEFAULT_EXPANSION = 10;

const clamp = (value: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, value));

export function parseStrictness(stored: string | null): SemanticStrictness {
  return stored === 'conservative' || stored === 'balanced' || stored === 'broad' ? stored : 'balanced';
}

export function parseSwitch(stored: string | null): boolean {
  return stored === '1';
}

export function clampThresholdBias(value: number): number {
  return Number.isFinite(value) ? clamp(value, -THRESHOLD_BIAS_LIMIT, THRESHOLD_BIAS_LIMIT) : 0;
}

export function clampMaxExpansion(value: number): number {
  return Number.isFinite(value) ? clamp(Math.round(value), MIN_EXPANSION, MAX_EXPANSION) : DEFAULT_EXPANSION;
}

/** Absent reads as 0; an empty text reads as the number 0 too. */
export function parseThresholdBias(stored: string | null): number {
  return clampThresholdBias(Number(stored ?? '0'));
}

/** Absent reads as 10; an empty text reads as 0 and so as the minimum. */
export function parseMaxExpansion(stored: string | null): number {
  return clampMaxExpansion(Number(stored ?? String(DEFAULT_EXPANSION)));
}

export interface StoredSearchSettings {
  semanticStrictness: SemanticStrictness;
  showSemanticDebugScores: boolean;
  showSearchMatchBadges: boolean;
  semanticThresholdBias: number;
  semanticMaxExpansion: number;
  showFileIndexMetadata: boolean;
}

const read = (s: { key: string; earlierKeys: readonly string[] }) => readSetting(s.key, s.earlierKeys);

export function readSearchSettings(): StoredSearchSettings {
  return {
    semanticStrictness: parseStrictness(read(SETTING.semanticStrictness)),
    showSemanticDebugScores: parseSwitch(read(SETTING.semanticDebugScores)),
    showSearchMatchBadges: parseSwitch(read(SETTING.searchMatchBadges)),
    semanticThresholdBias: parseThresholdBias(read(SETTING.semanticThresholdBias)),
    semanticMaxExpansion: parseMaxExpansion(read(SETTING.semanticMaxExpansion)),
    showFileIndexMetadata: parseSwitch(read(SETTING.showFileIndexMetadata)),
  };
}

export function writeSwitch(key: string, on: boolean): void {
  writeSetting(key, on ? '1' : '0');
}
