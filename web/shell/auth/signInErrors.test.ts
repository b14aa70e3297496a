import { describe, expect, it } from 'vitest';
import { failureText, signInFailure, UNREACHABLE_MESSAGE, WRONG_CREDENTIALS_MESSAGE } from './signInErrors';

describe('signInFailure', () => {
  it.each(['Failed to fetch', 'NetworkError when attempting to fetch resource.', 'nEtWoRkErRoR', 'Load failed'])('%j reads as unreachable', (message) => {
    expect(signInFailure(new Error(message)).message).toBe(UNREACHABLE_MESSAGE);
    expect(UNREACHABLE_MESSAGE.startsWith('Could not reach sign-in servers. Check your internet connection.')).toBe(true);
  });

  it.each(['Invalid login credentials', 'invalid login credentials '])("%j reads in the user's words", (message) => {
    expect(signInFailure(new Error(message)).message).toBe(WRONG_CREDENTIALS_MESSAGE);
  });

  it.each(['Email not confirmed', ''])('passes %j on unchanged', (message) => {
    const original = new Error(message);
    expect(signInFailure(original)).toBe(original);
  });
});

describe('failureText', () => {
  it.each([
    { failure: new Error('boom'), text: 'boom' },
    { failure: 'plain', text: 'plain' },
    { failure: 42, text: '42' },
  ])('$failure', ({ failure, text }) => {
    expect(failureText(failure)).toBe(text);
  });
});
