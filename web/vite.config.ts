import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

export default defineConfig({
  plugins: [react()],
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
});
