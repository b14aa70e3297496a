import { loadEnv } from 'vite';
import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { pdfFonts } from './files/pdf/pdfFontsPlugin.ts';
import { entryAfterLoad } from './app/entryAfterLoadPlugin.ts';
import { gatewayAddressBuildProblem } from './shell/gatewayAddress';
import { isAllowedCatalogUrl } from './packs/catalogUrlRule';

export default defineConfig(({ command, mode }) => {
  if (command === 'build') {
    // Every chat request carries the session token, so a build aimed at a plain-HTTP gateway
    // elsewhere than this computer is refused here rather than shipped.
    const env = { ...loadEnv(mode, process.cwd(), 'VITE_'), ...process.env };
    const problem = gatewayAddressBuildProblem(env.VITE_GATEWAY_URL);
    if (problem) throw new Error(problem);
    const catalogUrl = (env.VITE_MEMORY_PACKS_CATALOG_URL ?? '').trim();
    if (catalogUrl !== '' && !isAllowedCatalogUrl(catalogUrl))
      throw new Error(`VITE_MEMORY_PACKS_CATALOG_URL must be an https:// address (or http:// to 127.0.0.1 for tests), not ${catalogUrl}`);
  }
  return {
    plugins: [react(), pdfFonts(), entryAfterLoad()],
    resolve: {
      // Embeddings run on the WebAssembly back end only; the GPU build would ship a second,
      // larger runtime that nothing uses.
      alias: [{ find: /^onnxruntime-web\/webgpu$/, replacement: 'onnxruntime-web/wasm' }],
    },
    build: {
      outDir: 'dist',
      // The programs embed the output; module preload polyfills would add an inline script.
      modulePreload: { polyfill: false },
      target: 'es2022',
    },
    // The embedding client starts its worker as a module worker.
    worker: { format: 'es' },
    test: {
      environment: 'jsdom',
      include: ['**/*.test.ts', '**/*.test.tsx'],
      exclude: ['node_modules/**', 'dist/**'],
      // A loaded machine can take seconds to import a test file's modules; a hang still fails.
      testTimeout: 30_000,
    },
  };
});
