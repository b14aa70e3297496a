import { describe, expect, it } from 'vitest';
import { chooseToastSpot, toastSpots, type Box } from './toastSpot';

const viewport = { width: 800, height: 600 };
const size = { width: 300, height: 36 };
const spots = toastSpots(size, viewport, 52);

describe('chooseToastSpot', () => {
  const composer: Box = { left: 200, top: 520, width: 560, height: 64 };
  const tabs: Box = { left: 0, top: 56, width: 800, height: 32 };
  const toolbarRight: Box = { left: 600, top: 56, width: 200, height: 32 };
  it.each([
    { what: 'nothing on screen', controls: [], spot: 'bottom' },
    { what: 'a composer along the bottom', controls: [composer], spot: 'top' },
    { what: 'a composer and a centred button under the title bar', controls: [composer, { left: 350, top: 62, width: 100, height: 28 }], spot: 'top-right' },
    { what: 'a composer and a toolbar at the top right', controls: [composer, toolbarRight, { left: 330, top: 60, width: 200, height: 30 }], spot: 'top-left' },
    { what: 'controls everywhere: the spot with fewest', controls: [composer, tabs, { left: 0, top: 540, width: 800, height: 40 }], spot: 'top' },
  ])('$what → $spot', ({ controls, spot }) => {
    expect(chooseToastSpot(spots, controls).name).toBe(spot);
  });

  // At 800x600 in the chat every spot covers a control; the composer and Send are never the ones.
  const send: Box = { left: 700, top: 540, width: 40, height: 36 };
  const header: Box = { left: 0, top: 56, width: 800, height: 36 };
  const rail: Box = { left: 0, top: 96, width: 200, height: 480 };
  it.each([
    { what: 'the composer alone covered by the fewest', controls: [composer, send, header, rail], inUse: [composer, send], spot: 'top' },
    { what: 'the focused field at the top', controls: [composer, send, header, rail], inUse: [header], spot: 'bottom' },
    { what: 'every spot over a control in use: the fewest of them', controls: [composer, header], inUse: [composer, header], spot: 'bottom' },
  ])('$what → $spot, clear of what is in use', ({ controls, inUse, spot }) => {
    const chosen = chooseToastSpot(spots, controls, inUse);
    expect(chosen.name).toBe(spot);
  });

  it('keeps a wide toast inside a narrow window', () => {
    for (const s of toastSpots({ width: 900, height: 36 }, viewport, 52)) {
      expect(s.box.left).toBeGreaterThanOrEqual(16);
      expect(s.box.left + s.box.width).toBeLessThanOrEqual(784);
    }
  });
});
