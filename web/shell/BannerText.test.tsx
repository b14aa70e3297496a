import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { buttonNamed, renderInDocument, type Mounted } from './testing/renderInDocument';
import { BannerText, SHORT_WINDOW_QUERY } from './BannerText';

// No layout here: a body's text is as wide as `width` says, its box 300 px.
function layOut(width: number) {
  vi.spyOn(HTMLElement.prototype, 'scrollWidth', 'get').mockImplementation(function (this: HTMLElement) {
    return this.classList.contains('qv-banner-text-body') ? width : 0;
  });
  vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockImplementation(function (this: HTMLElement) {
    return this.classList.contains('qv-banner-text-body') ? 300 : 0;
  });
}

describe('BannerText', () => {
  let m: Mounted | undefined;
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });
  const shown = (short: boolean) =>
    vi.stubGlobal('matchMedia', (q: string) => ({ matches: short && q === SHORT_WINDOW_QUERY, addEventListener() {}, removeEventListener() {} }));
  const banner = () => m!.container.querySelector('.qv-banner-text')!;

  it.each([
    { what: 'a tall window: whole, no fold button', short: false, width: 900, folded: false, button: false },
    { what: 'a short window, a line that fits: folded, no fold button', short: true, width: 280, folded: true, button: false },
    { what: 'a short window, a line that is cut: folded, with its button', short: true, width: 900, folded: true, button: true },
  ])('$what', async ({ short, width, folded, button }) => {
    shown(short);
    layOut(width);
    m = await renderInDocument(
      <BannerText className="update-banner-text">
        <p>Update available.</p>
      </BannerText>,
    );
    expect(banner().hasAttribute('data-folded')).toBe(folded);
    expect(m.container.querySelector('.qv-banner-fold') !== null).toBe(button);
  });

  it('its button shows the whole text and folds it again', async () => {
    shown(true);
    layOut(900);
    m = await renderInDocument(
      <BannerText className="qv-chat-long-banner-text">
        <p>Long thread — about 160,000 characters in this tab.</p>
      </BannerText>,
    );
    await act(async () => buttonNamed(m!.container, 'Show the whole text').click());
    expect(banner().hasAttribute('data-folded')).toBe(false);
    await act(async () => buttonNamed(m!.container, 'Fold to one line').click());
    expect(banner().getAttribute('data-folded')).toBe('true');
  });
});
