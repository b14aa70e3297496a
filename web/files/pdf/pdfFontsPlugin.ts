// Puts the PDF generator's four Roboto faces, and the monospace face its code is set in, into the
// build output under fixed names, so that they are part of the embedded assets whichever chunk
// first needs them. The monospace face is DejaVu Sans Mono from the system's fonts-dejavu-core
// package; the build needs it, as it needs the other packages listed in scripts/packages.txt.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import type { Plugin } from 'vite';

export const PDF_FONT_FILES = ['Roboto-Regular.ttf', 'Roboto-Medium.ttf', 'Roboto-Italic.ttf', 'Roboto-MediumItalic.ttf'];
export const PDF_FONT_FOLDER = 'fonts';
export const PDF_CODE_FONT_FILE = 'DejaVuSansMono.ttf';
const PDF_CODE_FONT_SOURCE = '/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf';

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
      this.emitFile({ type: 'asset', fileName: `${PDF_FONT_FOLDER}/${PDF_CODE_FONT_FILE}`, source: readFileSync(PDF_CODE_FONT_SOURCE) });
    },
  };
}
