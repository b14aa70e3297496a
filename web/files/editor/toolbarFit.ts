// How many of the toolbar's items fit on its one row. What does not fit goes to the overflow
// menu, whose button then takes its place at the row's end; a group separator is never the last
// thing shown.

export interface ToolbarSlot {
  width: number;
  separator: boolean;
}

/**
 * The number of leading `slots` shown in a row `available` pixels wide, with `gap` pixels between
 * neighbours and a `moreWidth` overflow button after them when not all of them fit.
 */
export function toolbarItemsShown(slots: readonly ToolbarSlot[], available: number, moreWidth: number, gap: number): number {
  const rowWidth = (count: number, withMore: boolean) => {
    let width = 0;
    for (let i = 0; i < count; i++) width += slots[i].width;
    const pieces = count + (withMore ? 1 : 0);
    return width + (withMore ? moreWidth : 0) + Math.max(0, pieces - 1) * gap;
  };
  if (rowWidth(slots.length, false) <= available) return slots.length;
  let count = slots.length - 1;
  while (count > 0 && rowWidth(count, true) > available) count--;
  while (count > 0 && slots[count - 1].separator) count--;
  return count;
}
