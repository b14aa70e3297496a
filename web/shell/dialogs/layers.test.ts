import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';

const webDir = path.resolve(__dirname, '../..');

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    if (e.name === 'node_modules' || e.name.startsWith('.')) return [];
    const full = path.join(dir, e.name);
    if (e.isDirectory()) return sources(full);
    return /\.(tsx?|css)$/.test(e.name) && !/\.test\./.test(e.name) ? [full] : [];
  });
}

/** z-index of every layer class the style sheets define. */
function definedLayers(): Map<string, number> {
  const layers = new Map<string, number>();
  for (const file of sources(webDir).filter((f) => f.endsWith('.css'))) {
    for (const m of readFileSync(file, 'utf8').matchAll(/\.(layer-[\w-]+)\s*\{\s*z-index:\s*(\d+);/g)) layers.set(m[1], Number(m[2]));
  }
  return layers;
}

/** Layers put on overlays: a class next to `qv-overlay`, or a `layer` prop. */
function usedLayers(): Map<string, string[]> {
  const used = new Map<string, string[]>();
  for (const file of sources(webDir).filter((f) => /\.tsx?$/.test(f))) {
    const text = readFileSync(file, 'utf8');
    for (const m of text.matchAll(/qv-overlay (layer-[\w-]+)|\blayer="(layer-[\w-]+)"/g)) {
      const layer = m[1] ?? m[2];
      used.set(layer, [...(used.get(layer) ?? []), path.relative(webDir, file)]);
    }
  }
  return used;
}

describe('stacking layers', () => {
  it('every layer an overlay uses has its rule, and each layer class stacks at its own number', () => {
    const defined = definedLayers();
    const undefinedUses = [...usedLayers()].filter(([layer]) => !defined.has(layer));
    expect(undefinedUses).toEqual([]);
    for (const [layer, z] of defined) expect(`${layer} ${z}`).toBe(`${layer} ${layer.slice('layer-'.length)}`);
  });

  it('every modal dialog is drawn by the shared frame, so each keeps focus inside and closes on Escape', () => {
    const own = sources(webDir)
      .filter((f) => /\.tsx?$/.test(f) && !f.endsWith(path.join('shell', 'dialogs', 'ModalFrame.tsx')))
      .filter((f) => /\saria-modal=/.test(readFileSync(f, 'utf8')))
      .map((f) => path.relative(webDir, f));
    expect(own).toEqual([]);
  });

  it('dialogs that open others stay below them', () => {
    const layerOf = (file: string) => {
      const found = [...usedLayers()].filter(([, files]) => files.includes(file)).map(([layer]) => Number(layer.slice(6)));
      expect(found.length, file).toBeGreaterThan(0);
      return found;
    };
    // The intake question (the higher of the two notices in its file) is asked from quick
    // capture, the classified save and note details.
    const intake = Math.max(...layerOf('files/intake/IntakeDialogs.tsx'));
    for (const opener of ['files/quick/QuickCaptureDialog.tsx', 'files/dialogs/SaveClassifiedNoteDialog.tsx', 'files/dialogs/NoteDetailsDialog.tsx'])
      expect(Math.max(...layerOf(opener)), opener).toBeLessThan(intake);
    // Adding a category happens inside Settings.
    expect(Math.max(...layerOf('app/settings/SettingsDialog.tsx'))).toBeLessThan(Math.min(...layerOf('catalogues/categories/AddCategoryDialog.tsx')));
  });
});
