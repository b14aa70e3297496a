// A stand-in for the page's channel to the shell: records every call, answers from a script, and
// delivers events to the page's listeners on demand.
type Answer = (args: Record<string, unknown>) => unknown;

export class FakeShell {
  calls: { cmd: string; args: Record<string, unknown> }[] = [];
  answers = new Map<string, Answer>();
  private m_listeners = new Map<number, { event: string; handler: (e: { event: string; id: number; payload: unknown }) => void }>();
  private m_nextId = 1;

  reset(): void {
    this.calls = [];
    this.answers.clear();
    this.m_listeners.clear();
  }

  answer(cmd: string, answer: Answer): void {
    this.answers.set(cmd, answer);
  }

  invoke = async (cmd: string, args: Record<string, unknown> = {}): Promise<unknown> => {
    this.calls.push({ cmd, args });
    const answer = this.answers.get(cmd);
    if (!answer) return null;
    return answer(args);
  };

  listen = async (event: string, handler: (e: { event: string; id: number; payload: unknown }) => void) => {
    const id = this.m_nextId++;
    this.m_listeners.set(id, { event, handler });
    return () => {
      this.m_listeners.delete(id);
    };
  };

  emit(event: string, payload: unknown = null): void {
    for (const l of [...this.m_listeners.values()]) if (l.event === event) l.handler({ event, id: 0, payload });
  }

  listenerCount(event: string): number {
    return [...this.m_listeners.values()].filter((l) => l.event === event).length;
  }

  commands(): string[] {
    return this.calls.map((c) => c.cmd);
  }
}

export const fakeShell = new FakeShell();
