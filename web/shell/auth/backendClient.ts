import type { SupabaseClient } from '@supabase/supabase-js';
import { requireBuildSetting } from '../settings/buildSettings';
import { isDesktopShell } from '../window/platform';
import { shellKeyringSessionStorage } from './keyringSessionStorage';

let client: Promise<SupabaseClient> | undefined;

// The sign-in library is a large script that the first frame does not need, so it is fetched
// when the session is first asked for; a failed fetch is tried again on the next call.
export function getBackendClient(): Promise<SupabaseClient> {
  client ??= (async () => {
    const url = requireBuildSetting('SUPABASE_URL');
    const key = requireBuildSetting('SUPABASE_ANON_KEY');
    const { createClient } = await import('@supabase/supabase-js');
    return createClient(url, key, {
      auth: {
        storage: isDesktopShell() ? shellKeyringSessionStorage() : window.localStorage,
        persistSession: true,
        autoRefreshToken: true,
        detectSessionInUrl: false,
      },
    });
  })().catch((failure: unknown) => {
    client = undefined;
    throw failure;
  });
  return client;
}
