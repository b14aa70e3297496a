// Starts the page's entry script once the document has loaded instead of while it loads. The
// desktop window's web view draws nothing of a new page until the page has loaded (or holds more
// text and images than the first frame does), and a module script in the document holds its
// load until the script has run; so the page's own first frame (index.html) would be drawn only
// once the script is in. Started from the load event, the script is fetched then: a module
// preload of it in the document held the load back as well (bench/README.md).
import type { Plugin } from 'vite';

const ENTRY_TAG = /<script type="module" crossorigin src="([^"]+)"><\/script>/;

export function startEntryAfterLoad(html: string): string {
  const entry = ENTRY_TAG.exec(html);
  if (!entry) throw new Error('index.html has no entry script to start after its load');
  return html.replace(ENTRY_TAG, `<script>addEventListener('load', function () { import(${JSON.stringify(entry[1])}); }, { once: true });</script>`);
}

export function entryAfterLoad(): Plugin {
  return {
    name: 'quillstack-entry-after-load',
    apply: 'build',
    transformIndexHtml: { order: 'post', handler: startEntryAfterLoad },
  };
}
