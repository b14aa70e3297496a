// The PDF builder and generator are fetched on the first export that has a path to write to.
import { describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../../shell/testing/fakeShell';

const loaded = vi.hoisted(() => ({ builder: 0, renderer: 0 }));
vi.mock('../../shell/ipc', async () => {
  const { fakeShell } = await import('../../shell/testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true };
});
vi.mock('./buildNotePdfDocument', async (original) => {
  loaded.builder++;
  return original();
});
vi.mock('./pdfRenderer', async (original) => {
  loaded.renderer++;
  return { ...(await original<typeof import('./pdfRenderer')>()), renderPdfBytes: async () => new Uint8Array([37, 80]) };
});
const { exportNoteAsPdf } = await import('./exportNoteAsPdf');

describe('loading the PDF builder', () => {
  it('waits for a chosen path, then loads builder and generator once', async () => {
    expect(loaded).toEqual({ builder: 0, renderer: 0 });
    fakeShell.answer('plugin:dialog|save', () => null);
    expect(await exportNoteAsPdf('# A', 'a')).toEqual({ ok: false, reason: 'cancelled' });
    expect(loaded).toEqual({ builder: 0, renderer: 0 });

    fakeShell.answer('plugin:dialog|save', () => '/out/a.pdf');
    expect(await exportNoteAsPdf('# A', 'a')).toEqual({ ok: true, path: '/out/a.pdf' });
    expect(await exportNoteAsPdf('# B', 'b')).toEqual({ ok: true, path: '/out/a.pdf' });
    expect(loaded).toEqual({ builder: 1, renderer: 1 });
    expect(fakeShell.calls.at(-1)).toEqual({ cmd: 'plugin:fs|write_file', args: { path: '/out/a.pdf', data: 'JVA=' } });
  });
});
