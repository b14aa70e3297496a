// The command line both layer checkers share: a folder (the checker's own by default), `--order`
// with the layers from the top down (`,` between layers, `|` between peers) and `--graph`, which
// prints every edge read. Exits with 1 when the check finds a problem.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export function orderText(order) {
  return order.map((entry) => [entry].flat().join(' | ')).join(' → ');
}

export function parseOrder(text) {
  return text.split(',').map((entry) => (entry.includes('|') ? entry.split('|') : entry));
}

// Runs `check(dir, order)` when `moduleUrl` is the script node was started with; `noun` names
// what is read ("import", "include").
export function runWhenMain(moduleUrl, { dir, order, check, noun }) {
  if (!process.argv[1] || path.resolve(process.argv[1]) !== fileURLToPath(moduleUrl)) return;
  const args = process.argv.slice(2);
  let graphOnly = false;
  for (let i = 0; i < args.length; i += 1) {
    if (args[i] === '--order') order = parseOrder(args[++i]);
    else if (args[i] === '--graph') graphOnly = true;
    else dir = args[i];
  }
  const { problems, edges } = check(dir, order);
  if (graphOnly) {
    for (const [from, to] of edges) console.log(`${from} -> ${to}`);
  }
  if (problems.length > 0) {
    for (const p of problems) console.error(p);
    console.error(`${problems.length} ${noun} problem(s) in ${dir}`);
    process.exit(1);
  }
  if (!graphOnly) console.log(`${noun}s in ${path.relative(process.cwd(), dir) || '.'}: no circle, nothing against ${orderText(order)}`);
}
