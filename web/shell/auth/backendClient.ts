import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { requireBuildSetting } from '../settings/buildSettings';
import { isDesktopShell } from '../platform';
import { shellKeyringSessionStorage } from './keyringSessionStorage';

let client: SupabaseClient | undefined;

export function getBackendClient(): SupabaseClient {
  if (client) return client;
  const url = requireBuildSetting('SUPABASE_URL');
  const key = requireBuildSetting('SUPABASE_ANON_KEY');
  client = createClient(url, key, {
    auth: {
      storage: isDesktopShell() ? shellKeyringSessionStorage() : window.localStorage,
      persistSession: true,
      autoRefreshToken: true,
      detectSessionInUrl: false,
    },
  });
  return client;
}
