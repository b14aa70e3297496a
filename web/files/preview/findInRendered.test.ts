// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { findTextRanges } from './findInRendered';
import { matchCountText } from './PreviewFindBar';

function rendered(html: string): HTMLElement {
  const root = document.createElement('div');
  root.innerHTML = html;
  return root;
}

describe('finding in the rendered note', () => {
  it.each([
    { name: 'every match, letter case ignored', html: '<p>Alpha beta ALPHA</p><p>alphabet</p>', query: 'alpha', found: ['Alpha', 'ALPHA', 'alpha'] },
    { name: 'a match across a bold word', html: '<p>one <strong>two</strong> three</p>', query: 'e two t', found: ['e two t'] },
    {
      name: 'a match across highlighted tokens',
      html: '<pre><code><span>const</span> x = <span>1</span>;</code></pre>',
      query: 'const x = 1',
      found: ['const x = 1'],
    },
    { name: 'pattern characters read as text', html: '<p>a.b a+b (c)</p>', query: 'a+b (', found: ['a+b ('] },
    { name: 'an empty query finds nothing', html: '<p>text</p>', query: '', found: [] },
    { name: 'a text that is not there', html: '<p>text</p>', query: 'nope', found: [] },
  ])('$name', ({ html, query, found }) => {
    expect(findTextRanges(rendered(html), query).map((r) => r.toString())).toEqual(found);
  });

  it('counts for the bar', () => {
    expect(matchCountText(0, 0)).toBe('No matches');
    expect(matchCountText(5, 1)).toBe('2 of 5');
  });
});
