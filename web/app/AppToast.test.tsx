import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderInDocument, type Mounted } from '../shell/testing/renderInDocument';
import { AppToast } from './AppToast';

// No layout here: each element's box is the one its `data-box` names, the toast's its own size.
function boxOf(el: Element): DOMRect {
  const given = el.getAttribute('data-box');
  const [left, top, width, height] = given ? given.split(',').map(Number) : el.classList.contains('app-toast') ? [0, 0, 300, 36] : [0, 0, 0, 0];
  return { left, top, width, height, right: left + width, bottom: top + height, x: left, y: top, toJSON: () => null } as DOMRect;
}

const frames = () => act(async () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(undefined)))));
const toastTop = () => Number.parseFloat((document.querySelector('.app-toast') as HTMLElement).style.top);

describe('AppToast', () => {
  let m: Mounted | undefined;
  beforeEach(() => {
    vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
      return boxOf(this);
    });
    vi.stubGlobal('innerWidth', 800);
    vi.stubGlobal('innerHeight', 600);
  });
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  it('moves off a composer that comes under it while it shows', async () => {
    m = await renderInDocument(<AppToast text="Compiled prompt added to a new chat. Send when ready." tone="success" />);
    await frames();
    // Nothing on screen: the bottom centre.
    expect(toastTop()).toBe(600 - 16 - 36);

    // The chat is shown under it, with its composer along the bottom.
    const composer = document.createElement('div');
    composer.setAttribute('data-toast-keep-clear', '');
    composer.setAttribute('data-box', '200,520,560,64');
    const field = document.createElement('textarea');
    field.setAttribute('data-box', '200,520,500,64');
    composer.appendChild(field);
    await act(async () => void document.body.appendChild(composer));
    await frames();
    expect(toastTop()).toBe(8);
    composer.remove();
  });

  it('shows its whole text and moves off a line of text that comes under it', async () => {
    const text = 'Your guide is attached — press Send when you are ready.';
    m = await renderInDocument(<AppToast text={text} tone="success" />);
    await frames();
    expect(document.querySelector('.app-toast-text')?.textContent).toBe(text);
    expect(toastTop()).toBe(600 - 16 - 36);

    // A legend of shortcuts along the bottom, a banner's line under the title bar.
    const legend = document.createElement('p');
    legend.textContent = 'Ctrl+S save · Ctrl+F find';
    legend.setAttribute('data-box', '16,556,768,24');
    const banner = document.createElement('p');
    banner.textContent = 'Saving chat to vault — summarising';
    banner.setAttribute('data-box', '16,8,768,40');
    await act(async () => void document.body.append(legend, banner));
    await frames();
    const top = toastTop();
    expect(top + 36).toBeLessThanOrEqual(556);
    expect(top).toBeGreaterThanOrEqual(48);
    legend.remove();
    banner.remove();
  });
});
