import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buttonNamed, click, renderInDocument, type Mounted } from '../../shell/testing/renderInDocument';
import { MarkdownToolbar } from './MarkdownToolbar';

describe('MarkdownToolbar icon chooser', () => {
  let m: Mounted | undefined;
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });

  const chooser = () => m!.container.querySelector('[role="dialog"][aria-label="Choose icon"]');

  it.each([
    { where: 'inside the chooser', focusInside: true },
    { where: 'in the editor', focusInside: false },
  ])('closes on Escape pressed $where', async ({ focusInside }) => {
    const editor = document.createElement('textarea');
    document.body.append(editor);
    m = await renderInDocument(<MarkdownToolbar modifier="Ctrl" onEdit={() => undefined} onInsert={() => undefined} />);
    const opener = buttonNamed(m.container, 'Insert a Lucide icon');
    await click(opener);
    expect(chooser()).not.toBeNull();
    const target = focusInside ? chooser()!.querySelector<HTMLSelectElement>('select')! : editor;
    target.focus();
    await act(async () => {
      target.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    });
    expect(chooser()).toBeNull();
    expect(document.activeElement).toBe(focusInside ? opener : editor);
    editor.remove();
  });
});

describe('MarkdownToolbar on a narrow row', () => {
  let m: Mounted | undefined;
  const restore: (() => void)[] = [];
  const stub = <T extends object>(target: T, key: string, descriptor: PropertyDescriptor) => {
    const before = Object.getOwnPropertyDescriptor(target, key);
    Object.defineProperty(target, key, { configurable: true, ...descriptor });
    restore.push(() => (before ? Object.defineProperty(target, key, before) : delete (target as Record<string, unknown>)[key]));
  };
  beforeEach(() => {
    // A toolbar 200 pixels wide of buttons 28 pixels wide and separators of one pixel, no gaps:
    // the first two groups fit beside the overflow button, the rest goes into its menu.
    stub(globalThis, 'ResizeObserver', {
      value: class {
        observe() {}
        disconnect() {}
      },
    });
    stub(HTMLElement.prototype, 'clientWidth', {
      get(this: HTMLElement) {
        return this.classList.contains('qv-toolbar') ? 200 : 0;
      },
    });
    const rect = Element.prototype.getBoundingClientRect;
    stub(Element.prototype, 'getBoundingClientRect', {
      value(this: Element) {
        const slot = (this as HTMLElement).dataset?.toolbarSlot;
        const width = slot === 'button' ? 28 : slot === 'separator' ? 1 : 0;
        return width ? new DOMRect(0, 0, width, 28) : rect.call(this);
      },
    });
  });
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
    while (restore.length) restore.pop()!();
  });

  const more = () => buttonNamed(m!.container, 'More formatting');
  const menu = () => document.querySelector<HTMLElement>('[role="menu"][aria-label="More formatting"]');
  const items = () => [...(menu()?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
  const key = (target: Element, k: string) =>
    act(async () => {
      target.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true }));
    });

  it('keeps to one row and holds the rest, group separators included, in a menu that the keys work', async () => {
    const edits: string[] = [];
    m = await renderInDocument(<MarkdownToolbar modifier="Ctrl" onEdit={(e) => edits.push(e)} onInsert={() => undefined} />);
    const rowButtons = [...m.container.querySelectorAll('.qv-toolbar > button, .qv-toolbar > span > button')].map((b) => b.getAttribute('aria-label'));
    expect(rowButtons).toEqual(['Bold', 'Italic', 'Strikethrough', 'Heading 1', 'Heading 2', 'Heading 3', 'More formatting']);
    expect(more().getAttribute('aria-haspopup')).toBe('menu');
    expect(more().getAttribute('aria-expanded')).toBe('false');
    expect(menu()).toBeNull();

    more().focus();
    await key(more(), 'ArrowDown');
    expect(more().getAttribute('aria-expanded')).toBe('true');
    expect(more().getAttribute('aria-controls')).toBe(menu()!.id);
    expect(items().map((i) => i.querySelector('.qv-toolbar-menu-label')!.textContent)).toEqual([
      'Bullet list',
      'Numbered list',
      'Quote',
      'Inline code',
      'Code block',
      'TypeScript block (toolbar)',
      'Link',
      'Horizontal rule',
      'Insert a Lucide icon…',
    ]);
    expect(menu()!.querySelectorAll('[role="separator"]')).toHaveLength(3);
    expect(items()[0].textContent).toBe('Bullet listCtrl+Shift+8');
    expect(document.activeElement).toBe(items()[0]);
    await key(document.activeElement!, 'ArrowUp');
    expect(document.activeElement).toBe(items().at(-1));
    await key(document.activeElement!, 'ArrowDown');
    expect(document.activeElement).toBe(items()[0]);
    await key(document.activeElement!, 'End');
    expect(document.activeElement).toBe(items().at(-1));
    await key(document.activeElement!, 'Home');
    await key(document.activeElement!, 'ArrowDown');
    await key(document.activeElement!, 'ArrowDown');
    expect(document.activeElement).toBe(items()[2]);

    await key(document.activeElement!, 'Escape');
    expect(menu()).toBeNull();
    expect(document.activeElement).toBe(more());

    await key(more(), 'ArrowUp');
    expect(document.activeElement).toBe(items().at(-1));
    await key(document.activeElement!, 'Tab');
    expect(menu()).toBeNull();
    expect(document.activeElement).toBe(more());

    await click(more());
    await click(items()[2]);
    expect(edits).toEqual(['quote']);
    expect(menu()).toBeNull();
  });

  it('closes on a press outside it, and opens the icon chooser from its last item', async () => {
    m = await renderInDocument(<MarkdownToolbar modifier="Ctrl" onEdit={() => undefined} onInsert={() => undefined} />);
    await click(more());
    expect(menu()).not.toBeNull();
    await act(async () => {
      document.body.dispatchEvent(new MouseEvent('pointerdown', { bubbles: true }));
    });
    expect(menu()).toBeNull();
    await click(more());
    await click(items().at(-1)!);
    expect(menu()).toBeNull();
    expect(m.container.querySelector('[role="dialog"][aria-label="Choose icon"]')).not.toBeNull();
    expect(document.activeElement).toBe(more());
  });
});
