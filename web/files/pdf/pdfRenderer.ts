// The PDF generator with its four Roboto faces. The fonts are files of the program's own
// assets, fetched once on the first export; the generator itself may fetch nothing.
import pdfMake from 'pdfmake/build/pdfmake';
import type { TDocumentDefinitions } from 'pdfmake/interfaces';
import regularUrl from 'pdfmake/fonts/Roboto/Roboto-Regular.ttf?url';
import mediumUrl from 'pdfmake/fonts/Roboto/Roboto-Medium.ttf?url';
import italicUrl from 'pdfmake/fonts/Roboto/Roboto-Italic.ttf?url';
import mediumItalicUrl from 'pdfmake/fonts/Roboto/Roboto-MediumItalic.ttf?url';

const FACES = {
  'Roboto-Regular.ttf': regularUrl,
  'Roboto-Medium.ttf': mediumUrl,
  'Roboto-Italic.ttf': italicUrl,
  'Roboto-MediumItalic.ttf': mediumItalicUrl,
};

function toBase64(bytes: Uint8Array): string {
  let binary = '';
  const step = 0x8000;
  for (let i = 0; i < bytes.length; i += step) binary += String.fromCharCode(...bytes.subarray(i, i + step));
  return btoa(binary);
}

async function fetchFace(url: string): Promise<string> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`Could not load the PDF font ${url} (status ${response.status}).`);
  return toBase64(new Uint8Array(await response.arrayBuffer()));
}

let fontsReady: Promise<void> | undefined;

function loadFonts(): Promise<void> {
  fontsReady ??= (async () => {
    const entries = await Promise.all(
      Object.entries(FACES).map(async ([name, url]) => [name, await fetchFace(url)] as const),
    );
    pdfMake.addVirtualFileSystem(Object.fromEntries(entries));
    pdfMake.setFonts({
      Roboto: {
        normal: 'Roboto-Regular.ttf',
        bold: 'Roboto-Medium.ttf',
        italics: 'Roboto-Italic.ttf',
        bolditalics: 'Roboto-MediumItalic.ttf',
      },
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
