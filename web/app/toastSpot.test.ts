import { describe, expect, it } from 'vitest';
import { chooseToastSpot, coversAny, toastSpots, type Box } from './toastSpot';

const viewport = { width: 800, height: 600 };
const size = { width: 300, height: 36 };
const spots = toastSpots(size, viewport, 52);

describe('chooseToastSpot', () => {
  const composer: Box = { left: 200, top: 520, width: 560, height: 64 };
  const toolbarRight: Box = { left: 600, top: 56, width: 200, height: 32 };
  it.each([
    { what: 'nothing on screen', controls: [], spot: 'bottom' },
    { what: 'a composer along the bottom', controls: [composer], spot: 'top' },
    { what: 'a composer and a centred button under the title bar', controls: [composer, { left: 350, top: 62, width: 100, height: 28 }], spot: 'top-right' },
    { what: 'a composer and a toolbar at the top right', controls: [composer, toolbarRight, { left: 330, top: 60, width: 200, height: 30 }], spot: 'top-left' },
  ])('$what → $spot', ({ controls, spot }) => {
    expect(chooseToastSpot(spots, controls).name).toBe(spot);
  });

  // At 800x600 in the chat every spot covers a control (a thread of buttons fills the middle);
  // the composer and Send are never the ones.
  const send: Box = { left: 700, top: 540, width: 40, height: 36 };
  const header: Box = { left: 0, top: 56, width: 800, height: 36 };
  const rail: Box = { left: 0, top: 96, width: 200, height: 480 };
  const thread: Box = { left: 200, top: 90, width: 600, height: 440 };
  it.each([
    { what: 'the composer and Send in use', controls: [composer, send, header, rail, thread], inUse: [composer, send], clear: true },
    { what: 'the focused field at the top', controls: [composer, send, header, rail, thread], inUse: [header], clear: true },
    { what: 'every spot over a control in use: the fewest of them', controls: [composer, header, thread], inUse: [composer, header, thread], clear: false },
  ])('$what: the fewest other controls covered, clear of what is in use: $clear', ({ controls, inUse, clear }) => {
    const chosen = chooseToastSpot(spots, controls, inUse);
    expect(coversAny(chosen.box, inUse)).toBe(!clear);
    const fewest = Math.min(...spots.map((s) => controls.filter((c) => coversAny(s.box, [c])).length));
    if (clear) expect(controls.filter((c) => coversAny(chosen.box, [c])).length).toBe(fewest);
    else expect(inUse.filter((c) => coversAny(chosen.box, [c]))).toHaveLength(1);
  });

  // Lines of text count as much as controls in use: a toast hides what it lies over.
  const bannerLine: Box = { left: 40, top: 64, width: 700, height: 18 };
  const legend: Box = { left: 16, top: 560, width: 770, height: 20 };
  const lines = (top: number, count: number): Box[] => Array.from({ length: count }, (_, i) => ({ left: 16, top: top + 20 * i, width: 768, height: 16 }));
  it.each([
    { what: 'a legend along the bottom, a banner line at the top', text: [legend, bannerLine], inside: { top: 90, bottom: 558 } },
    { what: 'lines everywhere but a gap in the middle', text: [...lines(60, 10), ...lines(340, 13)], inside: { top: 256, bottom: 340 } },
  ])('$what: a free place over no text', ({ text, inside }) => {
    const chosen = chooseToastSpot(spots, [composer], [], text);
    expect(chosen.name).toBe('free');
    expect(coversAny(chosen.box, text)).toBe(false);
    expect(chosen.box.top).toBeGreaterThanOrEqual(inside.top);
    expect(chosen.box.top + chosen.box.height).toBeLessThanOrEqual(inside.bottom);
  });

  it('over text only where every place has some, and then clear of the composer in use', () => {
    const chosen = chooseToastSpot(spots, [composer], [composer], lines(52, 28));
    expect(chosen.box.top + chosen.box.height).toBeLessThanOrEqual(composer.top);
  });

  it('keeps a wide toast inside a narrow window', () => {
    for (const s of toastSpots({ width: 900, height: 36 }, viewport, 52)) {
      expect(s.box.left).toBeGreaterThanOrEqual(16);
      expect(s.box.left + s.box.width).toBeLessThanOrEqual(784);
    }
  });
});
