// The PDF generator with its four Roboto faces for text and DejaVu Sans Mono for code, so that code
// keeps its columns. The fonts are files of the program's own assets, fetched once on the first
// export into the generator's virtual file system; the generator itself may fetch nothing.
import pdfMake from 'pdfmake/build/pdfmake';
import type { TDocumentDefinitions } from 'pdfmake/interfaces';
import { bytesToBase64 as toBase64 } from '../../shell/base64';
import { CODE_FONT } from './pdfFontNames';

// Where the build puts the faces (see pdfFontsPlugin.ts), from the page's own origin.
const FONT_FOLDER = '/fonts/';
const CODE_FACE = 'DejaVuSansMono.ttf';
const FACES = ['Roboto-Regular.ttf', 'Roboto-Medium.ttf', 'Roboto-Italic.ttf', 'Roboto-MediumItalic.ttf', CODE_FACE];

async function fetchFace(url: string): Promise<string> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`Could not load the PDF font ${url} (status ${response.status}).`);
  return toBase64(new Uint8Array(await response.arrayBuffer()));
}

let fontsReady: Promise<void> | undefined;

function loadFonts(): Promise<void> {
  fontsReady ??= (async () => {
    const entries = await Promise.all(FACES.map(async (name) => [name, await fetchFace(FONT_FOLDER + name)] as const));
    pdfMake.addVirtualFileSystem(Object.fromEntries(entries));
    pdfMake.setFonts({
      Roboto: {
        normal: 'Roboto-Regular.ttf',
        bold: 'Roboto-Medium.ttf',
        italics: 'Roboto-Italic.ttf',
        bolditalics: 'Roboto-MediumItalic.ttf',
      },
      // One face for every style: code in a note is set upright and plain.
      [CODE_FONT]: { normal: CODE_FACE, bold: CODE_FACE, italics: CODE_FACE, bolditalics: CODE_FACE },
    });
    // Notes are untrusted text: nothing in a document may make the generator reach out.
    pdfMake.setUrlAccessPolicy(() => false);
  })().catch((e: unknown) => {
    fontsReady = undefined;
    throw e;
  });
  return fontsReady;
}

export async function renderPdfBytes(doc: TDocumentDefinitions): Promise<Uint8Array> {
  await loadFonts();
  const buffer = await pdfMake.createPdf(doc).getBuffer();
  return new Uint8Array(buffer.buffer, buffer.byteOffset, buffer.byteLength);
}

export { toBase64 };
