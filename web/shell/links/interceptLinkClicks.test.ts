import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const opened: string[] = [];
vi.mock('./openExternalUrl', () => ({
  openExternalUrl: async (url: string) => {
    opened.push(url);
  },
}));

const { interceptLinkClicks } = await import('./interceptLinkClicks');

describe('interceptLinkClicks', () => {
  let stop: () => void;
  let reachedComponent: boolean;
  const onBubble = () => {
    reachedComponent = true;
  };

  beforeEach(() => {
    opened.length = 0;
    reachedComponent = false;
    stop = interceptLinkClicks(document);
    document.body.addEventListener('click', onBubble);
  });
  afterEach(() => {
    stop();
    document.body.removeEventListener('click', onBubble);
    document.body.innerHTML = '';
  });

  function clickLink(href: string | null, button = 0): MouseEvent {
    const a = document.createElement('a');
    if (href !== null) a.setAttribute('href', href);
    const span = document.createElement('span');
    span.textContent = 'link';
    a.appendChild(span);
    document.body.appendChild(a);
    const event = new MouseEvent('click', { bubbles: true, cancelable: true, button });
    span.dispatchEvent(event);
    return event;
  }

  it.each([
    { href: 'https://example.com', prevented: true, reaches: false, opens: ['https://example.com'] },
    { href: ' MAILTO:me@example.com', prevented: true, reaches: false, opens: [' MAILTO:me@example.com'] },
    { href: 'notes/Plan.md', prevented: true, reaches: false, opens: [] },
    { href: 'tel:123', prevented: true, reaches: false, opens: [] },
    { href: '#section', prevented: false, reaches: true, opens: [] },
    { href: 'lucide:rocket', prevented: false, reaches: true, opens: [] },
    // The page's own address never reloads it: the components still see the click.
    { href: '', prevented: true, reaches: true, opens: [] },
    { href: ' # ', prevented: true, reaches: true, opens: [] },
    { href: '?a=1', prevented: true, reaches: false, opens: [] },
    { href: '/', prevented: true, reaches: false, opens: [] },
    { href: './', prevented: true, reaches: false, opens: [] },
  ])('$href', ({ href, prevented, reaches, opens }) => {
    const event = clickLink(href);
    expect(event.defaultPrevented).toBe(prevented);
    expect(reachedComponent).toBe(reaches);
    expect(opened).toEqual(opens);
  });

  it('holds an SVG link and a link around an anchor without address', () => {
    document.body.innerHTML = '<svg><a href="/"><text id="svg-text">x</text></a></svg><a href="?reload"><b id="outer">y</b></a>';
    const bare = document.createElement('a');
    bare.id = 'inner';
    document.getElementById('outer')!.appendChild(bare);
    for (const id of ['svg-text', 'inner']) {
      const event = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0 });
      document.getElementById(id)!.dispatchEvent(event);
      expect(event.defaultPrevented, id).toBe(true);
    }
  });

  it('calls off navigations away from the document where the engine reports them', () => {
    const navigation = new EventTarget();
    const view = { navigation } as unknown as Window;
    const doc = { addEventListener() {}, removeEventListener() {}, defaultView: view } as unknown as Document;
    const release = interceptLinkClicks(doc);
    const navigate = (init: Record<string, unknown>) => {
      const event = Object.assign(new Event('navigate', { cancelable: true }), init);
      navigation.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(navigate({ destination: { sameDocument: false } })).toBe(true);
    expect(navigate({ destination: { sameDocument: true }, hashChange: true })).toBe(false);
    expect(navigate({ destination: { sameDocument: false }, downloadRequest: 'report.pdf' })).toBe(false);
    release();
    expect(navigate({ destination: { sameDocument: false } })).toBe(false);
  });

  it('leaves other buttons alone', () => {
    const event = clickLink('https://example.com', 1);
    expect(event.defaultPrevented).toBe(false);
    expect(opened).toEqual([]);
  });

  it('is gone after removal', () => {
    stop();
    const event = clickLink('notes/Plan.md');
    expect(event.defaultPrevented).toBe(false);
    stop = () => undefined;
  });
});
