import { describe, expect, it } from 'vitest';
import { isExternalHref, isInertLocalHref } from './links';

describe('link predicates', () => {
  it.each([
    { href: 'https://example.com/a', external: true, inert: false },
    { href: '  HTTPS://Example.com  ', external: true, inert: false },
    { href: 'http://localhost:3000', external: true, inert: false },
    { href: 'MailTo:someone@example.com', external: true, inert: false },
    { href: 'tel:+4912345', external: false, inert: true },
    { href: 'file:///etc/passwd', external: false, inert: true },
    { href: 'javascript:alert(1)', external: false, inert: true },
    { href: '#section-two', external: false, inert: false },
    { href: '#', external: false, inert: false },
    { href: '#a:b', external: false, inert: true },
    { href: 'lucide:rocket?size=20', external: false, inert: false },
    { href: 'LUCIDE://rocket', external: false, inert: false },
    { href: 'notes/Plan.md', external: false, inert: true },
    { href: '/home/me/Plan.md', external: false, inert: true },
    { href: '   ', external: false, inert: false },
    { href: 'httpx://example.com', external: false, inert: true },
  ])('$href', ({ href, external, inert }) => {
    expect(isExternalHref(href)).toBe(external);
    expect(isInertLocalHref(href)).toBe(inert);
  });

  it('no href is not inert', () => {
    expect(isInertLocalHref(null)).toBe(false);
    expect(isInertLocalHref(undefined)).toBe(false);
  });
});
