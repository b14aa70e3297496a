import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { pdfFonts } from './files/pdf/pdfFontsPlugin.ts';

export default defineConfig({
  plugins: [react(), pdfFonts()],
  build: {
    outDir: 'dist',
    // The programs embed the output; module preload polyfills would add an inline script.
    modulePreload: { polyfill: false },
    target: 'es2022',
  },
  test: {
    environment: 'jsdom',
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules/**', 'dist/**'],
  },
});
