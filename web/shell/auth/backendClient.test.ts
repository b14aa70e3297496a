// The sign-in library is fetched on the first call for the client, once, and again after a failure.
import { describe, expect, it, vi } from 'vitest';

const library = vi.hoisted(() => ({ loads: 0, created: 0, fail: false }));
vi.mock('../settings/buildSettings', () => ({
  requireBuildSetting: (name: string) => (name === 'SUPABASE_URL' ? 'http://127.0.0.1:1' : 'anon'),
}));
vi.mock('@supabase/supabase-js', () => {
  library.loads++;
  return {
    createClient: (url: string, key: string) => {
      if (library.fail) throw new Error('could not start');
      library.created++;
      return { url, key };
    },
  };
});
const { getBackendClient } = await import('./backendClient');

describe('getBackendClient', () => {
  it('loads the library on first use, shares one client, and tries again after a failure', async () => {
    expect(library).toEqual({ loads: 0, created: 0, fail: false });
    library.fail = true;
    await expect(getBackendClient()).rejects.toThrow('could not start');
    library.fail = false;
    const [a, b] = await Promise.all([getBackendClient(), getBackendClient()]);
    expect(a).toBe(b);
    expect(a).toEqual({ url: 'http://127.0.0.1:1', key: 'anon' });
    expect(await getBackendClient()).toBe(a);
    expect(library).toMatchObject({ loads: 1, created: 1 });
  });
});
