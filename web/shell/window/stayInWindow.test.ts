import { describe, expect, it } from 'vitest';
import { anchoredFlip, anchoredPlace, menuPositionAt } from './stayInWindow';

const view = { width: 800, height: 600 };
const menu = { width: 180, height: 120 };

describe('menuPositionAt', () => {
  it.each([
    ['room below and to the right: at the point', 100, 100, { left: 100, top: 100 }],
    ['near the bottom: above the point', 100, 560, { left: 100, top: 440 }],
    ['near the right edge: left of the point', 700, 100, { left: 520, top: 100 }],
    ['in the bottom-right corner: both', 790, 590, { left: 610, top: 470 }],
    ['a point past the edge counts from the edge', 900, 700, { left: 620, top: 480 }],
    ['no room either way: pinned to the top-left corner', 50, 50, { left: 0, top: 0 }, { width: 100, height: 60 }],
  ])('%s', (_, x, y, placed, room = view) => {
    expect(menuPositionAt(x, y, menu, room)).toEqual(placed);
  });
});

describe('anchoredFlip', () => {
  const chip = (top: number, left: number) => ({ top, bottom: top + 24, left, right: left + 80 });
  it.each([
    ['under a chip high in the window it hangs down', chip(100, 100), { up: false, left: false }],
    ['under a chip low in the window it goes up', chip(500, 100), { up: true, left: false }],
    ['near the right edge it hangs to the left', chip(100, 700), { up: false, left: true }],
    ['too tall for either side, it stays on the roomier side below', chip(40, 100), { up: false, left: false }, { width: 800, height: 170 }],
  ])('%s', (_, anchor, flip, room = view) => {
    expect(anchoredFlip(anchor, menu, room)).toEqual(flip);
  });
});

describe('anchoredPlace', () => {
  const chip = (top: number, left: number) => ({ top, bottom: top + 24, left, right: left + 80 });
  it.each([
    ['under a chip high in the window: below it, at its left edge', chip(100, 100), { left: 100, top: 128, maxHeight: 472 }],
    ['under a chip low in the window: above it', chip(500, 100), { left: 100, top: 376, maxHeight: 496 }],
    ['near the right edge: moved left until it ends at the edge', chip(100, 700), { left: 620, top: 128, maxHeight: 472 }],
    ['wider than the window: at its left edge', chip(100, 40), { left: 0, top: 128, maxHeight: 472 }, { width: 150, height: 600 }],
    ['too tall for either side: below, capped to the room there', chip(40, 100), { left: 100, top: 68, maxHeight: 102 }, { width: 800, height: 170 }],
  ])('%s', (_, anchor, placed, room = view) => {
    expect(anchoredPlace(anchor, menu, room)).toEqual(placed);
  });
});
