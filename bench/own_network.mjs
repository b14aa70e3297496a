// A benchmark that starts the stand-ins on their fixed ports, or an X server, runs in a network
// namespace of its own (bench/own_network.sh): called first, this starts the same script again
// inside one and ends with its exit status; inside it returns at once.
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

export function runInOwnNetwork() {
  if (process.env.QS_OWN_NETWORK === '1') return;
  const again = spawnSync(
    path.join(here, 'own_network.sh'),
    [process.execPath, ...process.execArgv, ...process.argv.slice(1)],
    { stdio: 'inherit' },
  );
  if (again.error) throw again.error;
  process.exit(again.status ?? 1);
}
