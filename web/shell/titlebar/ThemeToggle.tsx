import { Moon, Sun } from 'lucide-react';
import type { Theme } from '../theme/theme';

export function ThemeToggle({ theme, onToggleTheme }: { theme: Theme; onToggleTheme(): void }) {
  const light = theme === 'light';
  const label = light ? 'Switch to dark theme' : 'Switch to light theme';
  return (
    <button type="button" className="theme-toggle" aria-label={label} title={label} onClick={onToggleTheme}>
      <Sun className={light ? 'theme-toggle-sun-on' : 'theme-toggle-icon-off'} size={14} aria-hidden="true" />
      <span className={`theme-toggle-track${light ? ' theme-toggle-track-light' : ''}`} aria-hidden="true">
        <span className="theme-toggle-knob" />
      </span>
      <Moon className={light ? 'theme-toggle-icon-off' : 'theme-toggle-moon-on'} size={14} aria-hidden="true" />
    </button>
  );
}
