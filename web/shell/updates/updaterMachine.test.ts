import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  AUTOMATIC_CHECK_DELAY_MS,
  nextProgress,
  updateErrorText,
  UpdaterMachine,
  type DownloadEvent,
  type UpdateRecord,
  type UpdaterDeps,
} from './updaterMachine';
import { updateStatusLine } from './updateStatusLine';

// A stand-in update server and storage that outlive one machine, as storage outlives a restart.
class World {
  offered: UpdateRecord | null = null;
  storage = new Map<string, string>();
  checks = 0;
  installs: number[] = [];
  restarts = 0;
  checkFailure: unknown = undefined;
  installFailure: unknown = undefined;
  events: DownloadEvent[] = [];
  available = true;
  clock = 1_000;

  deps(): UpdaterDeps {
    return {
      isAvailable: () => this.available,
      fetchAvailableUpdate: async () => {
        this.checks++;
        if (this.checkFailure !== undefined) throw this.checkFailure;
        return this.offered;
      },
      downloadAndInstall: async (update, onEvent) => {
        this.installs.push(update.rid);
        for (const e of this.events) onEvent(e);
        if (this.installFailure !== undefined) throw this.installFailure;
      },
      restart: async () => {
        this.restarts++;
      },
      readDismissedVersion: () => {
        const v = (this.storage.get('dismissed') ?? '').trim();
        return v === '' ? null : v;
      },
      storeDismissedVersion: (v) => this.storage.set('dismissed', v.trim()),
      clearDismissedVersion: () => this.storage.set('dismissed', ''),
      now: () => this.clock,
    };
  }
}

const release = (version: string, body?: string): UpdateRecord => ({ rid: 7, version, body });

describe('UpdaterMachine', () => {
  let world: World;
  beforeEach(() => {
    vi.useFakeTimers();
    world = new World();
  });
  afterEach(() => vi.useRealTimers());

  it('checks once, 1.5 s after start, and offers the release', async () => {
    world.offered = release('1.2.0', '  Faster search.  ');
    const machine = new UpdaterMachine(world.deps());
    machine.scheduleAutomaticCheck();
    machine.scheduleAutomaticCheck();
    await vi.advanceTimersByTimeAsync(AUTOMATIC_CHECK_DELAY_MS - 1);
    expect(world.checks).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(world.checks).toBe(1);
    expect(machine.state).toMatchObject({ phase: 'available', targetVersion: '1.2.0', releaseNotes: 'Faster search.' });
    expect(updateStatusLine(machine.state)).toBe('Version 1.2.0 is available — use the banner or Update now below.');
    await vi.advanceTimersByTimeAsync(60_000);
    expect(world.checks).toBe(1);
  });

  it('cancelling before the timer fires means no automatic check in that page', async () => {
    const machine = new UpdaterMachine(world.deps());
    const cancel = machine.scheduleAutomaticCheck();
    cancel();
    machine.scheduleAutomaticCheck();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(world.checks).toBe(0);
  });

  it('outside the shell nothing is scheduled and checks change nothing', async () => {
    world.available = false;
    const machine = new UpdaterMachine(world.deps());
    machine.scheduleAutomaticCheck();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await machine.check(true)).toBe(false);
    expect(world.checks).toBe(0);
    expect(machine.state.phase).toBe('idle');
  });

  it('"Later" lasts across restarts until another version is offered', async () => {
    world.offered = release('1.2.0');
    const first = new UpdaterMachine(world.deps());
    await first.check();
    first.dismiss();
    expect(world.storage.get('dismissed')).toBe('1.2.0');
    expect(first.state).toMatchObject({ phase: 'idle', targetVersion: '1.2.0' });

    const restarted = new UpdaterMachine(world.deps());
    restarted.scheduleAutomaticCheck();
    await vi.advanceTimersByTimeAsync(AUTOMATIC_CHECK_DELAY_MS);
    expect(restarted.state).toMatchObject({ phase: 'idle', targetVersion: '1.2.0', upToDate: false });
    expect(updateStatusLine(restarted.state)).toBe('Version 1.2.0 was found at last check and postponed with Later.');

    // Asked for, the check shows the postponed version again, with its banner.
    expect(await restarted.check(true)).toBe(false);
    expect(restarted.state).toMatchObject({ phase: 'available', targetVersion: '1.2.0' });
    expect(updateStatusLine(restarted.state)).toBe('Version 1.2.0 is available — use the banner or Update now below.');
    restarted.dismiss();
    expect(updateStatusLine(restarted.state)).toBe('Version 1.2.0 was found at last check and postponed with Later.');

    world.offered = release('1.2.1');
    await restarted.check(true);
    expect(restarted.state).toMatchObject({ phase: 'available', targetVersion: '1.2.1' });
  });

  it('a postponed version stored with spaces still postpones', async () => {
    world.storage.set('dismissed', '  1.2.0 ');
    world.offered = release('1.2.0');
    const machine = new UpdaterMachine(world.deps());
    await machine.check();
    expect(machine.state.phase).toBe('idle');
  });

  it.each([
    { manual: true, upToDate: true, line: "You're on the latest version." },
    { manual: false, upToDate: false, line: 'No newer version found at last check.' },
  ])('a check that finds nothing (manual $manual) clears the postponed version', async ({ manual, upToDate, line }) => {
    world.storage.set('dismissed', '1.1.0');
    const machine = new UpdaterMachine(world.deps());
    expect(await machine.check(manual)).toBe(true);
    expect(world.storage.get('dismissed')).toBe('');
    expect(machine.state).toMatchObject({ phase: 'idle', upToDate, lastCheckedAt: 1_000 });
    expect(updateStatusLine(machine.state)).toBe(line);
  });

  it('a failed check keeps the release found earlier; closing the error offers it again', async () => {
    world.offered = release('1.2.0');
    const machine = new UpdaterMachine(world.deps());
    await machine.check();
    world.checkFailure = new Error('  TLS handshake failed ');
    expect(await machine.check(true)).toBe(false);
    expect(machine.state).toMatchObject({ phase: 'error', errorMessage: 'TLS handshake failed', targetVersion: '1.2.0' });
    machine.clearError();
    expect(machine.state).toMatchObject({ phase: 'available', errorMessage: null });
  });

  it('closing an error with no release known goes to idle', async () => {
    world.checkFailure = 'plain text';
    const machine = new UpdaterMachine(world.deps());
    await machine.check();
    expect(machine.state.errorMessage).toBe('Could not check for updates. Try again later.');
    machine.clearError();
    expect(machine.state.phase).toBe('idle');
    // The closed banner's news stays in the status line.
    expect(updateStatusLine(machine.state)).toBe('The last check for updates failed. Try again later.');
  });

  it('"Update now" counts progress events, capped at 99, then 100, and restarts', async () => {
    world.offered = release('1.2.0');
    world.storage.set('dismissed', '1.2.0');
    const seen: (number | null)[] = [];
    const machine = new UpdaterMachine(world.deps());
    machine.subscribe(() => seen.push(machine.state.progressPercent));
    world.events = [
      { event: 'Started', data: { contentLength: 10 } },
      ...Array.from({ length: 120 }, () => ({ event: 'Progress' as const, data: { chunkLength: 1 } })),
      { event: 'Finished' },
    ];
    await machine.install();
    expect(seen[0]).toBe(0);
    expect(seen.slice(1, 5)).toEqual([null, 1, 2, 3]);
    expect(seen.filter((p) => p === 99).length).toBe(22);
    expect(seen.at(-1)).toBe(100);
    expect(world.storage.get('dismissed')).toBe('');
    expect(world.installs).toEqual([7]);
    expect(world.restarts).toBe(1);
  });

  it('"Update now" after the release was withdrawn downloads nothing', async () => {
    const machine = new UpdaterMachine(world.deps());
    await machine.install();
    expect(machine.state).toMatchObject({ phase: 'idle', upToDate: true, targetVersion: null, lastCheckedAt: 1_000 });
    expect(world.installs).toEqual([]);
  });

  it('a failed download shows the fixed text for a plain message and keeps the version', async () => {
    world.offered = release('1.2.0');
    world.installFailure = 'signature mismatch';
    const machine = new UpdaterMachine(world.deps());
    await machine.check();
    await machine.install();
    expect(machine.state).toMatchObject({
      phase: 'error',
      errorMessage: 'Could not check for updates. Try again later.',
      progressPercent: null,
      targetVersion: '1.2.0',
    });
    expect(world.restarts).toBe(0);
    machine.clearError();
    expect(machine.state.phase).toBe('available');
  });

  it('while an install runs, checks and a second install are refused', async () => {
    world.offered = release('1.2.0');
    let finish!: () => void;
    const deps = world.deps();
    deps.downloadAndInstall = () => new Promise<void>((resolve) => (finish = resolve));
    const machine = new UpdaterMachine(deps);
    const running = machine.install();
    await vi.advanceTimersByTimeAsync(0);
    const before = machine.state;
    expect(await machine.check(true)).toBe(false);
    await machine.install();
    expect(machine.state).toBe(before);
    expect(world.checks).toBe(1);
    finish();
    await running;
    expect(world.restarts).toBe(1);
  });
});

describe('nextProgress', () => {
  it.each([
    { previous: null, event: 'Started', next: null },
    { previous: 40, event: 'Started', next: null },
    { previous: null, event: 'Progress', next: 1 },
    { previous: 0, event: 'Progress', next: 1 },
    { previous: 98, event: 'Progress', next: 99 },
    { previous: 99, event: 'Progress', next: 99 },
    { previous: 99, event: 'Finished', next: 100 },
  ] as const)('$previous + $event = $next', ({ previous, event, next }) => {
    expect(nextProgress(previous, event)).toBe(next);
  });
});

describe('updateErrorText', () => {
  it.each([
    { failure: new Error(' offline '), text: 'offline' },
    { failure: new Error('   '), text: 'Could not check for updates. Try again later.' },
    { failure: 'Command plugin:updater|check not allowed by ACL', text: 'Could not check for updates. Try again later.' },
    { failure: { message: 'not an error object' }, text: 'Could not check for updates. Try again later.' },
  ])('$failure', ({ failure, text }) => {
    expect(updateErrorText(failure)).toBe(text);
  });
});
