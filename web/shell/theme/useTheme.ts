import { useCallback, useEffect, useState } from 'react';
import { writeSetting } from '../settings/settingsStorage';
import { SETTING } from '../settings/settingKeys';
import { initialTheme, type Theme } from './theme';

export function useTheme() {
  const [theme, setTheme] = useState<Theme>(initialTheme);

  // Runs at the first render too, so the first start stores what the system preference gave.
  useEffect(() => {
    writeSetting(SETTING.theme.key, theme);
    document.documentElement.setAttribute('data-theme', theme);
  }, [theme]);

  const toggleTheme = useCallback(() => setTheme((t) => (t === 'dark' ? 'light' : 'dark')), []);
  return { theme, setTheme, toggleTheme };
}
