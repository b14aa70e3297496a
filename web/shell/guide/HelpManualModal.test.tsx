import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { buttonNamed, click, renderInDocument, type Mounted } from '../testing/renderInDocument';
import { HelpManualModal } from './HelpManualModal';

describe('HelpManualModal', () => {
  let m: Mounted | undefined;
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });

  it('a contents link scrolls the body to its heading, 16 px below the top', async () => {
    m = await renderInDocument(<HelpManualModal open onClose={() => undefined} />);
    const body = m.container.querySelector<HTMLElement>('.help-body')!;
    const target = m.container.querySelector<HTMLElement>('#tips')!;
    // The stylesheet makes the body the scrolling box; jsdom loads no stylesheets.
    body.style.overflowY = 'auto';
    body.scrollTop = 100;
    body.getBoundingClientRect = () => ({ top: 50 }) as DOMRect;
    target.getBoundingClientRect = () => ({ top: 1050 }) as DOMRect;
    const scrollTo = vi.fn();
    body.scrollTo = scrollTo as typeof body.scrollTo;
    const link = [...m.container.querySelectorAll('a')].find((a) => a.getAttribute('href') === '#tips')!;
    const event = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0 });
    await act(async () => {
      link.dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(true);
    expect(scrollTo).toHaveBeenCalledWith({ top: 1050 - 50 + 100 - 16, behavior: 'smooth' });
  });

  it('closes from the backdrop and the close button', async () => {
    const onClose = vi.fn();
    m = await renderInDocument(<HelpManualModal open onClose={onClose} />);
    await click(buttonNamed(m.container, 'Close help'));
    await click(buttonNamed(m.container, 'Close'));
    expect(onClose).toHaveBeenCalledTimes(2);
    expect(m.container.querySelector('[role="dialog"]')?.getAttribute('aria-labelledby')).toBe('help-manual-title');
  });
});
