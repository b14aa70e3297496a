// The update flow's state machine. It reaches the shell and storage only through the
// operations it is given, so that it runs the same in the page and in tests.

export type UpdaterPhase = 'idle' | 'checking' | 'available' | 'installing' | 'error';

export interface UpdaterState {
  phase: UpdaterPhase;
  targetVersion: string | null;
  releaseNotes: string | null;
  progressPercent: number | null;
  errorMessage: string | null;
  lastCheckedAt: number | null;
  upToDate: boolean;
  /** What the last check that ended found, so the status line can still say it later. */
  lastCheckOutcome: 'none' | 'found' | 'failed' | null;
}

export const INITIAL_UPDATER_STATE: UpdaterState = {
  phase: 'idle',
  targetVersion: null,
  releaseNotes: null,
  progressPercent: null,
  errorMessage: null,
  lastCheckedAt: null,
  upToDate: false,
  lastCheckOutcome: null,
};

export interface UpdateRecord {
  rid: number;
  version: string;
  body?: string | null;
  currentVersion?: string;
  date?: string | null;
  rawJson?: unknown;
}

export type DownloadEvent =
  | { event: 'Started'; data?: { contentLength?: number | null } }
  | { event: 'Progress'; data?: { chunkLength?: number } }
  | { event: 'Finished'; data?: unknown };

export interface UpdaterDeps {
  isAvailable(): boolean;
  fetchAvailableUpdate(): Promise<UpdateRecord | null>;
  downloadAndInstall(update: UpdateRecord, onEvent: (event: DownloadEvent) => void): Promise<void>;
  restart(): Promise<void>;
  readDismissedVersion(): string | null;
  storeDismissedVersion(version: string): void;
  clearDismissedVersion(): void;
  now(): number;
}

export const AUTOMATIC_CHECK_DELAY_MS = 1500;
const FALLBACK_ERROR_TEXT = 'Could not check for updates. Try again later.';

export function updateErrorText(failure: unknown): string {
  if (failure instanceof Error) {
    const message = failure.message.trim();
    if (message !== '') return message;
  }
  return FALLBACK_ERROR_TEXT;
}

/** Progress counts events, not bytes: one point per piece, held at 99 until the end. */
export function nextProgress(previous: number | null, event: DownloadEvent['event']): number | null {
  switch (event) {
    case 'Started':
      return null;
    case 'Progress':
      return previous === null ? 1 : Math.min(99, previous + 1);
    case 'Finished':
      return 100;
  }
}

export class UpdaterMachine {
  private m_state: UpdaterState = INITIAL_UPDATER_STATE;
  private m_listeners = new Set<() => void>();
  private m_automaticCheckScheduled = false;
  private m_installing = false;

  constructor(private readonly m_deps: UpdaterDeps) {}

  get state(): UpdaterState {
    return this.m_state;
  }

  subscribe(listener: () => void): () => void {
    this.m_listeners.add(listener);
    return () => this.m_listeners.delete(listener);
  }

  /** Schedules the one automatic check of this page; the returned function cancels it. */
  scheduleAutomaticCheck(): () => void {
    if (!this.m_deps.isAvailable() || this.m_automaticCheckScheduled) return () => undefined;
    this.m_automaticCheckScheduled = true;
    const timer = setTimeout(() => void this.check(false), AUTOMATIC_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }

  async check(manual = false): Promise<boolean> {
    if (!this.m_deps.isAvailable() || this.m_installing) return false;
    this.update({ phase: 'checking', errorMessage: null, progressPercent: null, upToDate: false });
    let record: UpdateRecord | null;
    try {
      record = await this.m_deps.fetchAvailableUpdate();
    } catch (failure) {
      this.update({
        phase: 'error',
        errorMessage: updateErrorText(failure),
        progressPercent: null,
        lastCheckedAt: this.m_deps.now(),
        upToDate: false,
        lastCheckOutcome: 'failed',
      });
      return false;
    }
    const now = this.m_deps.now();
    if (record === null) {
      this.m_deps.clearDismissedVersion();
      this.update({
        phase: 'idle',
        targetVersion: null,
        releaseNotes: null,
        errorMessage: null,
        progressPercent: null,
        lastCheckedAt: now,
        upToDate: manual,
        lastCheckOutcome: 'none',
      });
      return true;
    }
    this.offer(record, manual);
    this.update({ lastCheckedAt: now, upToDate: false, lastCheckOutcome: 'found' });
    return false;
  }

  dismiss(): void {
    const version = this.m_state.targetVersion;
    if (version !== null) this.m_deps.storeDismissedVersion(version);
    this.update({ phase: 'idle', progressPercent: null, errorMessage: null });
  }

  async install(): Promise<void> {
    if (!this.m_deps.isAvailable() || this.m_installing) return;
    this.m_installing = true;
    this.update({ phase: 'installing', errorMessage: null, progressPercent: 0 });
    try {
      const record = await this.m_deps.fetchAvailableUpdate();
      if (record === null) {
        this.update({
          phase: 'idle',
          targetVersion: null,
          releaseNotes: null,
          progressPercent: null,
          upToDate: true,
          lastCheckedAt: this.m_deps.now(),
          lastCheckOutcome: 'none',
        });
        return;
      }
      this.m_deps.clearDismissedVersion();
      await this.m_deps.downloadAndInstall(record, (event) => {
        this.update({ progressPercent: nextProgress(this.m_state.progressPercent, event.event) });
      });
      await this.m_deps.restart();
    } catch (failure) {
      this.update({ phase: 'error', errorMessage: updateErrorText(failure), progressPercent: null });
    } finally {
      this.m_installing = false;
    }
  }

  clearError(): void {
    this.update({ phase: this.m_state.targetVersion !== null ? 'available' : 'idle', errorMessage: null });
  }

  // "Later" keeps the automatic check quiet about that version; a check the user asks for
  // shows what is there all the same.
  private offer(record: UpdateRecord, manual: boolean): void {
    const version = record.version;
    const notes = typeof record.body === 'string' && record.body.trim() !== '' ? record.body.trim() : null;
    if (!manual && this.m_deps.readDismissedVersion() === version) {
      this.update({ phase: 'idle', targetVersion: version, releaseNotes: notes, errorMessage: null, upToDate: false });
      return;
    }
    this.update({
      phase: 'available',
      targetVersion: version,
      releaseNotes: notes,
      errorMessage: null,
      progressPercent: null,
      upToDate: false,
    });
  }

  private update(patch: Partial<UpdaterState>): void {
    this.m_state = { ...this.m_state, ...patch };
    for (const listener of this.m_listeners) listener();
  }
}
