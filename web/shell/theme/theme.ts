import { readSetting } from '../settings/settingsStorage';
import { SETTING } from '../settings/settingKeys';

export type Theme = 'light' | 'dark';

export function systemTheme(): Theme {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return 'dark';
  return window.matchMedia('(prefers-color-scheme: light)').matches ? 'light' : 'dark';
}

export function initialTheme(): Theme {
  const stored = readSetting(SETTING.theme.key, SETTING.theme.earlierKeys);
  return stored === 'light' || stored === 'dark' ? stored : systemTheme();
}
