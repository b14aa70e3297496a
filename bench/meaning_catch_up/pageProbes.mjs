// What the meaning-search benchmarks run in both hosts' pages to watch the search box, and the
// desktop window's web process memory read from outside.
import { readFile, readdir } from 'node:fs/promises';

// What both pages run to watch themselves: keys timed from the key event to the next frame; the
// last key of a query timed until the ranked list below the box shows that query, no search of it
// still runs, and the next frame is painted; the catch-up's progress line.
export const PAGE_PROBES = `
  window.__bench = (() => {
    const box = () => document.querySelector('input[aria-label="Filter Markdown files by file name"]');
    const busy = () => [...document.querySelectorAll('.qv-search-hint')].some((h) => /running|Expanding/.test(h.textContent));
    const shown = () => document.querySelector('.qv-search')?.getAttribute('data-shown-search');
    const probe = { keyToPaint: [], lastKey: 0 };
    document.addEventListener('keydown', (e) => {
      // WebKitGTK's timeStamp for a key from the X server can be later than the page's clock
      // (key to paint came out negative), so there the handler's own time stands in for it.
      const at = Math.min(e.timeStamp, performance.now());
      probe.lastKey = at;
      requestAnimationFrame(() => probe.keyToPaint.push(performance.now() - at));
    }, true);
    probe.box = box;
    // When the progress line went away, and the last total it showed.
    probe.follow = () => {
      const timer = setInterval(() => {
        const now = probe.progress();
        if (now) probe.total = now[1];
        else {
          probe.endedAt = performance.now();
          clearInterval(timer);
        }
      }, 100);
    };
    probe.progress = () => {
      const m = /Indexing ([\\d,]+) of ([\\d,]+)/.exec(document.querySelector('.qv-index-progress')?.textContent ?? '');
      return m ? [Number(m[1].replace(/,/g, '')), Number(m[2].replace(/,/g, ''))] : null;
    };
    probe.ranked = (value) => new Promise((resolve) => {
      const end = performance.now() + 60000;
      const check = () => {
        if (performance.now() > end) resolve(null);
        else if (shown() !== value || busy()) setTimeout(check, 2);
        else requestAnimationFrame(() => resolve(performance.now() - probe.lastKey));
      };
      check();
    });
    probe.clear = async () => {
      const input = box();
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, '');
      input.dispatchEvent(new Event('input', { bubbles: true }));
      await probe.ranked('');
    };
    return probe;
  })();
`;

/** The resident memory (MB) of the web processes whose environment names `home`. */
export async function webProcessRss(home) {
  let rss = 0;
  for (const pid of await readdir('/proc').catch(() => [])) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      const comm = (await readFile(`/proc/${pid}/comm`, 'utf8')).trim();
      // The kernel keeps 15 characters of a process's name.
      if (!'WebKitWebProcess'.startsWith(comm) || comm.length < 15) continue;
      const environ = await readFile(`/proc/${pid}/environ`, 'utf8');
      if (!environ.includes(`HOME=${home}\0`)) continue;
      const status = await readFile(`/proc/${pid}/status`, 'utf8');
      rss += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
    } catch {
      // The process ended meanwhile.
    }
  }
  return rss / 1024;
}

/**
 * Samples the web processes' resident memory every `everyMs` until `stop()`, which resolves once
 * the last sample is in. `samples` holds `{ at, rss }` in the order taken.
 */
export function sampleWebProcessRss(home, everyMs) {
  const samples = [];
  let polling = true;
  const poll = (async () => {
    while (polling) {
      const rss = await webProcessRss(home);
      if (rss) samples.push({ at: Date.now(), rss });
      await new Promise((r) => setTimeout(r, everyMs));
    }
  })();
  return {
    samples,
    stop() {
      polling = false;
      return poll;
    },
  };
}
