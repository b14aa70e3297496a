// The front-matter YAML reader for screens of the first frame: its script file is fetched when a
// screen first needs it, and from then on every caller has it at once.
import { useEffect, useState } from 'react';
import { scriptFile } from '../../shell/loading/scriptFile';

export type FrontMatterYaml = typeof import('./frontMatterYaml');

const reader = scriptFile<FrontMatterYaml>(() => import('./frontMatterYaml'));

/** The reader once its file is in; null before that, or while `wanted` is false. */
export function useFrontMatterYaml(wanted: boolean): FrontMatterYaml | null {
  const [shown, setShown] = useState<FrontMatterYaml | null>(reader.now);
  useEffect(() => {
    if (!wanted || shown) return;
    let live = true;
    reader.load().then(
      (m) => live && setShown(m),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [wanted, shown]);
  return wanted ? shown : null;
}
