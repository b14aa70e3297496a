import { act, type ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderInDocument, type Mounted } from '../testing/renderInDocument';
import { ModalFrame } from './ModalFrame';
import type { Layer } from './layers';

function press(key: string, init: KeyboardEventInit = {}): KeyboardEvent {
  const target = document.activeElement ?? document.body;
  const e = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
  act(() => {
    target.dispatchEvent(e);
  });
  return e;
}

const focusedLabel = () => (document.activeElement as HTMLElement | null)?.getAttribute('aria-label') ?? document.activeElement?.tagName;

function Dialog({ name, layer, onClose, children }: { name: string; layer: Layer; onClose(): void; children?: ReactNode }) {
  return (
    <ModalFrame layer={layer} label={name} onClose={onClose}>
      <button type="button" aria-label={`${name} first`} />
      {children}
      <button type="button" aria-label={`${name} last`} />
    </ModalFrame>
  );
}

describe('ModalFrame', () => {
  let m: Mounted | undefined;
  let opener: HTMLButtonElement;
  beforeEach(() => {
    // jsdom lays nothing out; every control counts as shown.
    vi.spyOn(HTMLElement.prototype, 'getClientRects').mockReturnValue([{}] as unknown as DOMRectList);
    opener = document.createElement('button');
    opener.setAttribute('aria-label', 'Opener');
    document.body.appendChild(opener);
    opener.focus();
  });
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
    opener.remove();
    vi.restoreAllMocks();
  });

  it('takes focus, keeps Tab and Shift+Tab among its own controls, and closes on Escape', async () => {
    const onClose = vi.fn();
    m = await renderInDocument(<Dialog name="A" layer="layer-310" onClose={onClose} />);
    expect(document.activeElement?.getAttribute('role')).toBe('dialog');
    // From the dialog itself Tab goes to its first control; past either end it goes round (the
    // steps between two controls are the engine's own).
    const seen: (string | undefined)[] = [];
    for (const key of [{}, { shiftKey: true }, {}]) {
      press('Tab', key);
      seen.push(focusedLabel());
    }
    expect(seen).toEqual(['A first', 'A last', 'A first']);
    expect(press('Escape').defaultPrevented).toBe(true);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('gives focus back to its opener when it closes, also after a control took focus as it opened', async () => {
    m = await renderInDocument(
      <ModalFrame layer="layer-318" label="Capture" onClose={() => undefined}>
        <input aria-label="Title" autoFocus />
      </ModalFrame>,
    );
    expect(focusedLabel()).toBe('Title');
    await m.rerender(null);
    expect(focusedLabel()).toBe('Opener');
  });

  it.each([
    { case: 'the higher layer, drawn first', first: 'layer-320', second: 'layer-315', closed: 'first' },
    { case: 'the later one on the same layer', first: 'layer-305', second: 'layer-305', closed: 'second' },
  ] as const)('only the topmost of two open dialogs hears Escape and Tab: $case', async ({ first, second, closed }) => {
    const close = { first: vi.fn(), second: vi.fn() };
    m = await renderInDocument(
      <>
        <Dialog name="first" layer={first} onClose={close.first} />
        <Dialog name="second" layer={second} onClose={close.second} />
      </>,
    );
    press('Tab');
    expect(focusedLabel()).toBe(`${closed} first`);
    press('Escape');
    expect(close[closed]).toHaveBeenCalledTimes(1);
    expect(close[closed === 'first' ? 'second' : 'first']).not.toHaveBeenCalled();
  });

  it('leaves Escape to a control inside that used it, and to a key still composing text', async () => {
    const onClose = vi.fn();
    m = await renderInDocument(
      <Dialog name="A" layer="layer-310" onClose={onClose}>
        <input aria-label="Own escape" onKeyDown={(e) => e.key === 'Escape' && e.preventDefault()} />
      </Dialog>,
    );
    (m.container.querySelector('input') as HTMLInputElement).focus();
    press('Escape');
    press('Escape', { isComposing: true });
    expect(onClose).not.toHaveBeenCalled();
  });

  // A control with focus goes while the dialog is open: a button disabled while its work runs, a
  // section replaced as it loads. Focus stays in the dialog, where the next keys belong.
  function Changing({ state }: { state: 'shown' | 'disabled' | 'removed' }) {
    return (
      <ModalFrame layer="layer-310" label="A" onClose={() => undefined}>
        <button type="button" aria-label="A first" />
        {state === 'removed' ? <p>Loading…</p> : <button type="button" aria-label="Working" disabled={state === 'disabled'} />}
        <button type="button" aria-label="A last" />
      </ModalFrame>
    );
  }
  it.each(['disabled', 'removed'] as const)('keeps focus in the dialog when its focused control is %s', async (state) => {
    m = await renderInDocument(<Changing state="shown" />);
    act(() => (document.querySelector('[aria-label="Working"]') as HTMLElement).focus());
    expect(focusedLabel()).toBe('Working');
    await m.rerender(<Changing state={state} />);
    await act(async () => new Promise((r) => setTimeout(r, 0)));
    expect(document.activeElement?.getAttribute('role')).toBe('dialog');
    press('Tab');
    expect(focusedLabel()).toBe('A first');
  });

  it('leaves focus that was moved out of the dialog where it went', async () => {
    m = await renderInDocument(<Changing state="shown" />);
    act(() => (document.querySelector('[aria-label="Working"]') as HTMLElement).focus());
    act(() => opener.focus());
    await m.rerender(<Changing state="removed" />);
    await act(async () => new Promise((r) => setTimeout(r, 0)));
    expect(focusedLabel()).toBe('Opener');
  });
});
