import { expect, it } from 'vitest';
import { errorMessageText } from './errorText';

it.each([
  { err: 'plain', out: 'plain' },
  { err: new Error('boom'), out: 'boom' },
  { err: { message: 'obj' }, out: 'obj' },
  { err: { message: 3 }, out: '[object Object]' },
  { err: 42, out: '42' },
])('error text of $err', ({ err, out }) => {
  expect(errorMessageText(err)).toBe(out);
});
