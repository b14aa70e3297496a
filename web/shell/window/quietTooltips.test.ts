// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { quietTooltips } from './quietTooltips';

describe('a tooltip goes with the press that used its element', () => {
  let stop: (() => void) | undefined;
  afterEach(() => {
    stop?.();
    document.body.innerHTML = '';
  });
  const press = (el: Element) => el.dispatchEvent(new Event('pointerdown', { bubbles: true }));
  const leave = (el: Element) => el.dispatchEvent(new Event('pointerleave'));

  it.each([
    { name: 'the same title comes back once the pointer leaves', rewrite: null, after: 'Switch to dark theme' },
    { name: 'a title written meanwhile is the one kept', rewrite: 'Switch to light theme', after: 'Switch to light theme' },
  ])('$name', ({ rewrite, after }) => {
    document.body.innerHTML = '<button title="Switch to dark theme"><span>icon</span></button>';
    stop = quietTooltips(document);
    const button = document.querySelector('button')!;
    press(button.querySelector('span')!);
    expect(button.hasAttribute('title')).toBe(false);
    if (rewrite) button.setAttribute('title', rewrite);
    leave(button);
    expect(button.getAttribute('title')).toBe(after);
    expect(button.hasAttribute('data-qv-title')).toBe(false);
  });

  it('an element without a title is left alone', () => {
    document.body.innerHTML = '<button>Plain</button>';
    stop = quietTooltips(document);
    press(document.querySelector('button')!);
    expect(document.body.innerHTML).toBe('<button>Plain</button>');
  });
});
