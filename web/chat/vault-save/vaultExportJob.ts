// The one save-to-vault job of the whole program: its state, and the rules of starting, cancelling
// and handing over its review. Kept apart from React so that the rules are plain to test; the
// provider only publishes this store.

export type VaultExportPhase = 'preparing' | 'summarizing' | 'classifying' | 'finishing';

export interface VaultExportReview {
  body: string;
  yamlCategory: string;
  tagsComma: string;
  prefillNotice: string;
  /** Why the summary failed, when the body is the short draft made in its place. */
  summaryFailure?: string;
}

export type VaultExportJobState =
  | { status: 'idle' }
  | { status: 'running'; sessionId: string; sessionLabel: string; phase: VaultExportPhase }
  | { status: 'ready'; sessionId: string; sessionLabel: string; review: VaultExportReview }
  | { status: 'failed'; sessionId: string; message: string };

export interface VaultExportJobRunContext {
  signal: AbortSignal;
  setPhase(phase: VaultExportPhase): void;
}

export interface VaultExportJob {
  sessionId: string;
  sessionLabel: string;
  onStarted?(): void;
  run(context: VaultExportJobRunContext): Promise<void>;
}

export interface ReadyVaultExport {
  sessionId: string;
  sessionLabel: string;
  review: VaultExportReview;
}

export const prefillFailedNotice = "We couldn't determine the best category and tags—please choose them yourself.";

const PHASE_LABELS: Record<VaultExportPhase, string> = {
  preparing: 'Preparing…',
  summarizing: 'Summarizing chat…',
  classifying: 'Classifying note…',
  finishing: 'Finishing…',
};

export function exportPhaseLabel(phase: string): string {
  return Object.prototype.hasOwnProperty.call(PHASE_LABELS, phase) ? PHASE_LABELS[phase as VaultExportPhase] : 'Working…';
}

export function isAbortFailure(failure: unknown): boolean {
  return typeof failure === 'object' && failure !== null && (failure as { name?: unknown }).name === 'AbortError';
}

export function jobFailureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'string') return failure;
  if (failure && typeof failure === 'object' && typeof (failure as { message?: unknown }).message === 'string') {
    return (failure as { message: string }).message;
  }
  return String(failure);
}

const IDLE: VaultExportJobState = { status: 'idle' };

export class VaultExportJobStore {
  private state: VaultExportJobState = IDLE;
  private controller: AbortController | null = null;
  // Each start gets its own token: a run that was cancelled, or that ended after a newer job
  // started, must never change the newer job's state.
  private current: object | null = null;
  private readonly listeners = new Set<() => void>();

  getState = (): VaultExportJobState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  get isBusy(): boolean {
    return this.state.status === 'running' || this.state.status === 'ready';
  }

  private set(next: VaultExportJobState) {
    this.state = next;
    for (const l of [...this.listeners]) l();
  }

  startExport = (job: VaultExportJob): boolean => {
    if (this.isBusy) return false;
    const token = {};
    const controller = new AbortController();
    this.current = token;
    this.controller = controller;
    this.set({ status: 'running', sessionId: job.sessionId, sessionLabel: job.sessionLabel, phase: 'preparing' });
    job.onStarted?.();
    const mine = () => this.current === token;
    const setPhase = (phase: VaultExportPhase) => {
      const s = this.state;
      if (mine() && s.status === 'running' && s.sessionId === job.sessionId && s.phase !== phase) this.set({ ...s, phase });
    };
    const settle = (failure: { value: unknown } | null) => {
      if (mine()) {
        const s = this.state;
        if (failure === null) {
          if (s.status === 'running' && s.sessionId === job.sessionId) this.set(IDLE);
        } else if (isAbortFailure(failure.value) || controller.signal.aborted) {
          this.set(IDLE);
        } else {
          this.set({ status: 'failed', sessionId: job.sessionId, message: jobFailureText(failure.value) });
        }
        this.current = null;
      }
      if (this.controller === controller) this.controller = null;
    };
    let running: Promise<void>;
    try {
      running = job.run({ signal: controller.signal, setPhase });
    } catch (failure) {
      running = Promise.reject(failure);
    }
    running.then(
      () => settle(null),
      (value: unknown) => settle({ value }),
    );
    return true;
  };

  /** Moves the running job's display to another phase; nothing while no job runs. */
  setPhase = (phase: VaultExportPhase): void => {
    const s = this.state;
    if (s.status === 'running' && s.phase !== phase) this.set({ ...s, phase });
  };

  cancelExport = (): void => {
    this.controller?.abort();
    this.controller = null;
    this.current = null;
    this.set(IDLE);
  };

  dismissFailed = (): void => {
    this.current = null;
    this.set(IDLE);
  };

  dismissReady = (): void => {
    if (this.state.status === 'ready') this.set(IDLE);
  };

  consumeReadyReview = (): ReadyVaultExport | null => {
    const s = this.state;
    if (s.status !== 'ready') return null;
    this.set(IDLE);
    return { sessionId: s.sessionId, sessionLabel: s.sessionLabel, review: s.review };
  };

  markReady = (sessionId: string, sessionLabel: string, review: VaultExportReview): void => {
    this.controller = null;
    this.set({ status: 'ready', sessionId, sessionLabel, review });
  };
}
