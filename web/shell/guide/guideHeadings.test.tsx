import { describe, expect, it } from 'vitest';
import { renderToStaticMarkup } from 'react-dom/server';
import guideText from './userGuide.md?raw';
import { GuideMarkdown } from './GuideMarkdown';
import { inPageTarget } from './guideMarkdownConfig';

function render(text: string): HTMLElement {
  const container = document.createElement('div');
  container.innerHTML = renderToStaticMarkup(<GuideMarkdown text={text} scrollRef={{ current: null }} />);
  return container;
}

describe('heading ids', () => {
  it.each([
    { markdown: '## Chat with AI (gateway)', id: 'chat-with-ai-gateway' },
    { markdown: '## ![](lucide:message-square?size=20) Chat with AI (gateway)', id: 'chat-with-ai-gateway' },
    { markdown: '### Common questions (Q&A)', id: 'common-questions-qa' },
    { markdown: '# Import, move,   and organize', id: 'import-move-and-organize' },
    { markdown: '## Drag-and-drop & paste', id: 'drag-and-drop--paste' },
    { markdown: '## snake_case Names', id: 'snake_case-names' },
    { markdown: '## Größe — Überblick', id: 'größe--überblick' },
    { markdown: '## *Bold* `code` words', id: 'bold-code-words' },
  ])('$markdown gets $id', ({ markdown, id }) => {
    expect(render(markdown).querySelector('h1, h2, h3')?.id).toBe(id);
  });

  it('repeated headings get -1, -2 in one document, counted afresh per rendering', () => {
    const text = '## Tips\n\n## Tips\n\n### Tips';
    const ids = () => [...render(text).querySelectorAll('h2, h3')].map((h) => h.id);
    expect(ids()).toEqual(['tips', 'tips-1', 'tips-2']);
    expect(ids()).toEqual(['tips', 'tips-1', 'tips-2']);
  });

  it('a heading of only an image gets no id', () => {
    expect(render('## ![](lucide:rocket)').querySelector('h2')?.hasAttribute('id')).toBe(false);
  });
});

describe('the built-in guide', () => {
  const guide = render(guideText);
  const sections = [...guide.querySelectorAll('h2')];

  it('has 21 sections, each but "Vault inject limits" opening with an icon', () => {
    expect(sections).toHaveLength(21);
    const withoutIcon = sections.filter((h) => !h.querySelector('svg, .lucide-unknown')).map((h) => h.textContent?.trim());
    expect(withoutIcon).toEqual(['Vault inject limits']);
    expect(guide.querySelectorAll('.lucide-unknown')).toHaveLength(0);
  });

  it('its contents link every later section, in order, by heading id', () => {
    const contents = sections[0];
    expect(contents.id).toBe('on-this-page');
    const list = contents.nextElementSibling!;
    const targets = [...list.querySelectorAll('a')].map((a) => inPageTarget(a.getAttribute('href') ?? ''));
    expect(targets).toEqual(sections.slice(1).map((h) => h.id));
  });

  it('opens with the product name and "User guide"', () => {
    expect(guide.querySelector('h1')?.textContent?.trim()).toBe('Quillstack User guide');
  });
});

describe('rendering rules', () => {
  it('keeps allowed schemes, drops others, and makes relative links inert', () => {
    const out = render('[web](https://example.com) [mail](mailto:a@b.c) [bad](javascript:alert(1)) [note](Plan.md)');
    const hrefs = [...out.querySelectorAll('a')].map((a) => a.getAttribute('href'));
    expect(hrefs).toEqual(['https://example.com', 'mailto:a@b.c', null, '#']);
    expect(out.querySelectorAll('a[role="link"]')).toHaveLength(1);
  });

  it('highlights fenced code that names a language and strips raw HTML', () => {
    const out = render('```js\nconst x = 1;\n```\n\n<script>alert(1)</script>');
    expect(out.querySelector('pre code.hljs .hljs-keyword')?.textContent).toBe('const');
    expect(out.querySelector('script')).toBeNull();
  });

  it('draws ordinary images as plain images with empty alternative text', () => {
    const img = render('![](https://example.com/a.png)').querySelector('img');
    expect(img?.getAttribute('alt')).toBe('');
    expect(img?.className).toBe('guide-image');
  });
});

describe('inPageTarget', () => {
  it.each([
    { href: '#tips', target: 'tips' },
    { href: '#gr%C3%B6%C3%9Fe', target: 'größe' },
    { href: '#', target: null },
    { href: '#a:b', target: null },
    { href: 'tips', target: null },
  ])('$href', ({ href, target }) => {
    expect(inPageTarget(href)).toBe(target);
  });
});
