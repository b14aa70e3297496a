import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TOAST_DURATION_MS, ToastTimer } from './toastTimer';

describe('ToastTimer', () => {
  let shown: (string | null)[];
  let toast: ToastTimer;
  beforeEach(() => {
    vi.useFakeTimers();
    shown = [];
    toast = new ToastTimer((t) => shown.push(t));
  });
  afterEach(() => {
    toast.dispose();
    vi.useRealTimers();
  });

  it('hides a text 3 seconds after it appeared', () => {
    toast.show('Saved.');
    vi.advanceTimersByTime(TOAST_DURATION_MS - 1);
    expect(toast.text).toBe('Saved.');
    vi.advanceTimersByTime(1);
    expect(toast.text).toBeNull();
    expect(shown).toEqual(['Saved.', null]);
  });

  it('a different text replaces the first and gets its own 3 seconds', () => {
    toast.show('First');
    vi.advanceTimersByTime(2000);
    toast.show('Second');
    vi.advanceTimersByTime(2999);
    expect(toast.text).toBe('Second');
    vi.advanceTimersByTime(1);
    expect(toast.text).toBeNull();
  });

  it('the same text again while shown changes nothing, not even the timer', () => {
    toast.show('Same');
    vi.advanceTimersByTime(2000);
    toast.show('Same');
    vi.advanceTimersByTime(1000);
    expect(toast.text).toBeNull();
    expect(shown).toEqual(['Same', null]);
  });

  it.each([null, undefined, ''])('%j hides at once', (value) => {
    toast.show('Shown');
    toast.show(value);
    expect(toast.text).toBeNull();
    vi.advanceTimersByTime(TOAST_DURATION_MS);
    expect(shown).toEqual(['Shown', null]);
  });
});
