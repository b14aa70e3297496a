import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { initialTheme, systemTheme } from './theme';

function preferLight(light: boolean) {
  vi.stubGlobal('matchMedia', (query: string) => ({ matches: light && query === '(prefers-color-scheme: light)' }));
}

describe('initialTheme', () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    { stored: { 'quillstack.theme': 'light' }, systemLight: false, theme: 'light' },
    { stored: { 'quillstack.theme': 'dark' }, systemLight: true, theme: 'dark' },
    { stored: { 'quillstack.theme': 'Dark' }, systemLight: true, theme: 'light' },
    { stored: { 'quillstack.theme': '' }, systemLight: false, theme: 'dark' },
    { stored: { 'mirrowen.theme': 'light' }, systemLight: false, theme: 'light' },
    { stored: {}, systemLight: true, theme: 'light' },
    { stored: {}, systemLight: false, theme: 'dark' },
  ])('$stored with a light system $systemLight: $theme', ({ stored, systemLight, theme }) => {
    preferLight(systemLight);
    for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
    expect(initialTheme()).toBe(theme);
  });

  it('moves an earlier key to quillstack.theme', () => {
    preferLight(false);
    localStorage.setItem('mirrowen.theme', 'light');
    initialTheme();
    expect(localStorage.getItem('quillstack.theme')).toBe('light');
    expect(localStorage.getItem('mirrowen.theme')).toBeNull();
  });

  it('systemTheme is dark where the web view cannot tell', () => {
    vi.stubGlobal('matchMedia', undefined);
    expect(systemTheme()).toBe('dark');
  });
});
