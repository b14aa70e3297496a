/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_SUPABASE_URL?: string;
  readonly VITE_SUPABASE_ANON_KEY?: string;
  readonly VITE_GATEWAY_URL?: string;
  readonly VITE_MEMORY_PACKS_CATALOG_URL?: string;
  readonly VITE_DASHBOARD_URL?: string;
  readonly VITE_EMBEDDING_MODEL_ID?: string;
  readonly VITE_EMBEDDING_MODEL_REVISION?: string;
  readonly VITE_EMBEDDING_MODEL_HOST?: string;
  readonly VITE_UPDATE_SERVER?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
