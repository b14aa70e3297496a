import { describe, expect, it } from 'vitest';
import { startEntryAfterLoad } from './entryAfterLoadPlugin';

// The head as the build writes it: the entry script, then its style sheet.
const built = `<head>
    <script type="module" crossorigin src="/assets/index-AbC123.js"></script>
    <link rel="stylesheet" crossorigin href="/assets/index-XyZ.css">
  </head>`;

describe('the entry script started after the load', () => {
  it('leaves no module script in the document and imports the entry at the load', () => {
    const page = new DOMParser().parseFromString(startEntryAfterLoad(built), 'text/html');
    expect(page.querySelectorAll('script[type="module"]')).toHaveLength(0);
    expect([...page.querySelectorAll('link')].map((l) => [l.rel, l.getAttribute('href')])).toEqual([['stylesheet', '/assets/index-XyZ.css']]);

    const imported: string[] = [];
    const loadListeners: (() => void)[] = [];
    const start = new Function('addEventListener', 'import_', page.querySelector('script')!.textContent!.replace('import(', 'import_('));
    start(
      (type: string, listener: () => void) => type === 'load' && loadListeners.push(listener),
      (src: string) => imported.push(src),
    );
    expect(imported).toEqual([]);
    for (const l of loadListeners) l();
    expect(imported).toEqual(['/assets/index-AbC123.js']);
  });

  it('fails the build when the page has no entry script', () => {
    expect(() => startEntryAfterLoad('<head></head>')).toThrow('index.html has no entry script to start after its load');
  });
});
