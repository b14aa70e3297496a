// Puts the PDF generator's four Roboto faces into the build output under fixed names, so that
// they are part of the embedded assets whichever chunk first needs them.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import type { Plugin } from 'vite';

export const PDF_FONT_FILES = ['Roboto-Regular.ttf', 'Roboto-Medium.ttf', 'Roboto-Italic.ttf', 'Roboto-MediumItalic.ttf'];
export const PDF_FONT_FOLDER = 'fonts';

export function pdfFonts(): Plugin {
  return {
    name: 'quillstack-pdf-fonts',
    apply: 'build',
    generateBundle() {
      const require = createRequire(import.meta.url);
      const folder = path.join(path.dirname(require.resolve('pdfmake/package.json')), 'fonts', 'Roboto');
      for (const file of PDF_FONT_FILES) {
        this.emitFile({ type: 'asset', fileName: `${PDF_FONT_FOLDER}/${file}`, source: readFileSync(path.join(folder, file)) });
      }
    },
  };
}
