import { describe, expect, it } from 'vitest';
import { toolbarItemsShown, type ToolbarSlot } from './toolbarFit';

const B: ToolbarSlot = { width: 28, separator: false };
const S: ToolbarSlot = { width: 9, separator: true };
// Two groups of three buttons: 6 x 28 + 9 + 6 gaps of 2 = 189 pixels in all.
const ROW = [B, B, B, S, B, B, B];

describe('toolbarItemsShown', () => {
  it.each([
    { available: 189, shown: 7, why: 'everything fits exactly: no overflow button' },
    { available: 500, shown: 7, why: 'room to spare' },
    { available: 188, shown: 5, why: 'one pixel short: the overflow button takes the room of the last two buttons' },
    { available: 159, shown: 5, why: 'five items and the overflow button, exactly' },
    { available: 158, shown: 3, why: 'a separator left last is dropped as well' },
    { available: 118, shown: 3, why: 'three buttons and the overflow button, exactly' },
    { available: 90, shown: 2, why: 'two buttons and the overflow button' },
    { available: 40, shown: 0, why: 'only the overflow button' },
    { available: 0, shown: 0, why: 'no room at all' },
  ])('$available pixels: $shown items ($why)', ({ available, shown }) => {
    expect(toolbarItemsShown(ROW, available, 28, 2)).toBe(shown);
  });

  it('an empty row shows nothing and needs no overflow', () => {
    expect(toolbarItemsShown([], 100, 28, 2)).toBe(0);
  });
});
