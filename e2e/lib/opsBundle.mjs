// The tree operations and imports in a small workspace (e2e/harness/opsWorkspace.tsx), compiled
// by the front end's bundler; it defines `window.__mountOpsWorkspace(vaultRoot)`.
import path from 'node:path';
import { repoDir } from './paths.mjs';
import { pageScript } from './pageBundle.mjs';

export function opsScript() {
  return pageScript(`import ${JSON.stringify(path.join(repoDir, 'e2e', 'harness', 'opsWorkspace.tsx'))};`);
}
