import { act, useRef } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderInDocument } from '../../shell/testing/renderInDocument';
import {
  clampSidebarWidth,
  readSidebarWidth,
  sidebarMaxFor,
  sidebarWidthForKey,
  SIDEBAR_DEFAULT_PX,
  SIDEBAR_MAX_PX,
  SIDEBAR_MIN_PX,
  useSidebarResize,
} from './useSidebarResize';

const KEY = 'quillstack.filesSidebarWidth';

describe('sidebar width rules', () => {
  it.each([
    { window: 1280, max: SIDEBAR_MAX_PX },
    { window: 800, max: 440 },
    { window: 600, max: SIDEBAR_MIN_PX },
    { window: 400, max: SIDEBAR_MIN_PX },
  ])('a window $window wide lets the sidebar grow to $max', ({ window, max }) => {
    expect(sidebarMaxFor(window)).toBe(max);
  });

  it.each([
    { width: 100, window: 1280, shown: SIDEBAR_MIN_PX },
    { width: 333.6, window: 1280, shown: 334 },
    { width: 900, window: 1280, shown: SIDEBAR_MAX_PX },
    { width: 500, window: 800, shown: 440 },
  ])('$width in a window $window wide is $shown', ({ width, window, shown }) => {
    expect(clampSidebarWidth(width, window)).toBe(shown);
  });

  it.each([
    { key: 'ArrowRight', shift: false, from: 320, to: 336 },
    { key: 'ArrowLeft', shift: false, from: 320, to: 304 },
    { key: 'ArrowRight', shift: true, from: 320, to: 384 },
    { key: 'ArrowLeft', shift: true, from: 300, to: SIDEBAR_MIN_PX },
    { key: 'ArrowRight', shift: false, from: 436, to: 440 },
    { key: 'Home', shift: false, from: 400, to: SIDEBAR_MIN_PX },
    { key: 'End', shift: false, from: 300, to: 440 },
    { key: 'ArrowUp', shift: false, from: 300, to: null },
    { key: 'Enter', shift: false, from: 300, to: null },
  ])('$key (shift $shift) from $from with room for 440 gives $to', ({ key, shift, from, to }) => {
    expect(sidebarWidthForKey(key, shift, from, 440)).toBe(to);
  });

  describe('the kept width', () => {
    beforeEach(() => localStorage.clear());
    it.each([
      { stored: null, read: SIDEBAR_DEFAULT_PX },
      { stored: '', read: SIDEBAR_DEFAULT_PX },
      { stored: 'wide', read: SIDEBAR_DEFAULT_PX },
      { stored: '400', read: 400 },
      { stored: '9000', read: SIDEBAR_MAX_PX },
      { stored: '12', read: SIDEBAR_MIN_PX },
    ])('stored $stored reads as $read', ({ stored, read }) => {
      if (stored !== null) localStorage.setItem(KEY, stored);
      expect(readSidebarWidth()).toBe(read);
    });
  });
});

function Resizable() {
  const ref = useRef<HTMLDivElement>(null);
  const { sidebarWidth, sidebarMaxWidth, startResize, resizeByKey } = useSidebarResize(ref);
  return (
    <div ref={ref}>
      <div className="side" style={{ width: sidebarWidth }} />
      <div role="separator" tabIndex={0} aria-valuenow={sidebarWidth} aria-valuemax={sidebarMaxWidth} onPointerDown={startResize} onKeyDown={resizeByKey} />
    </div>
  );
}

describe('useSidebarResize', () => {
  const innerWidth = window.innerWidth;
  beforeEach(() => localStorage.clear());
  afterEach(() => {
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: innerWidth });
  });
  const setWindowWidth = (width: number) =>
    act(async () => {
      Object.defineProperty(window, 'innerWidth', { configurable: true, value: width });
      window.dispatchEvent(new Event('resize'));
    });
  const shown = (container: HTMLElement) => Number(container.querySelector('[role="separator"]')!.getAttribute('aria-valuenow'));

  it('keeps the width moved with the keys for the next start', async () => {
    await setWindowWidth(1280);
    const first = await renderInDocument(<Resizable />);
    const separator = first.container.querySelector<HTMLElement>('[role="separator"]')!;
    expect(shown(first.container)).toBe(SIDEBAR_DEFAULT_PX);
    for (const shiftKey of [false, true]) {
      await act(async () => {
        separator.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', shiftKey, bubbles: true, cancelable: true }));
      });
    }
    expect(shown(first.container)).toBe(400);
    await first.unmount();

    const again = await renderInDocument(<Resizable />);
    expect(shown(again.container)).toBe(400);
    await again.unmount();
  });

  it('keeps the width a drag ends at, and only then', async () => {
    await setWindowWidth(1280);
    const m = await renderInDocument(<Resizable />);
    const separator = m.container.querySelector<HTMLElement>('[role="separator"]')!;
    await act(async () => {
      separator.dispatchEvent(new MouseEvent('pointerdown', { button: 0, clientX: 320, bubbles: true, cancelable: true }));
      window.dispatchEvent(new MouseEvent('pointermove', { clientX: 380 }));
      window.dispatchEvent(new MouseEvent('pointermove', { clientX: 420 }));
    });
    expect(shown(m.container)).toBe(420);
    expect(localStorage.getItem(KEY)).toBeNull();
    await act(async () => {
      window.dispatchEvent(new MouseEvent('pointerup', { clientX: 420 }));
      window.dispatchEvent(new MouseEvent('pointermove', { clientX: 500 }));
    });
    expect(shown(m.container)).toBe(420);
    expect(localStorage.getItem(KEY)).toBe('420');
    await m.unmount();
  });

  it('a narrower window shows less of the kept width, a wider one all of it again', async () => {
    localStorage.setItem(KEY, '520');
    await setWindowWidth(1280);
    const m = await renderInDocument(<Resizable />);
    expect(shown(m.container)).toBe(520);
    await setWindowWidth(800);
    expect(shown(m.container)).toBe(440);
    expect(m.container.querySelector('[role="separator"]')!.getAttribute('aria-valuemax')).toBe('440');
    await setWindowWidth(1280);
    expect(shown(m.container)).toBe(520);
    expect(localStorage.getItem(KEY)).toBe('520');
    await m.unmount();
  });
});
