import { afterEach, describe, expect, it } from 'vitest';
import { askBeforeLeavingPage, pendingUnsavedWork, registerUnsavedWork, saveUnsavedWork } from './unsavedWork';

const stops: (() => void)[] = [];
afterEach(() => stops.splice(0).forEach((s) => s()));

function leaving(): { prevented: boolean } {
  const e = new Event('beforeunload', { cancelable: true });
  window.dispatchEvent(e);
  return { prevented: e.defaultPrevented };
}

describe('unsaved work', () => {
  it.each([
    { labels: [], asks: false },
    { labels: [null], asks: false },
    { labels: ['Plan.md'], asks: true },
    { labels: [null, 'A chat reply that is still arriving'], asks: true },
  ])('with $labels the leaving tab asks: $asks', ({ labels, asks }) => {
    for (const label of labels) stops.push(registerUnsavedWork({ unsavedLabel: () => label }));
    stops.push(askBeforeLeavingPage());
    expect(pendingUnsavedWork().map((p) => p.label)).toEqual(labels.filter((l) => l !== null));
    expect(leaving().prevented).toBe(asks);
  });

  it('stops asking once removed, and saving stops at the first piece not saved', async () => {
    const saved: string[] = [];
    const stop = registerUnsavedWork({ unsavedLabel: () => 'a', save: async () => (saved.push('a'), true) });
    stops.push(registerUnsavedWork({ unsavedLabel: () => 'reply' }));
    stops.push(registerUnsavedWork({ unsavedLabel: () => 'b', save: async () => (saved.push('b'), true) }));
    expect(await saveUnsavedWork(pendingUnsavedWork())).toBe(false);
    expect(saved).toEqual(['a']);
    stop();
    const stopLeaving = askBeforeLeavingPage();
    stopLeaving();
    expect(leaving().prevented).toBe(false);
  });
});
