// The root's one toast line: a new text shows for 3 seconds from its own arrival, the same text
// again changes nothing, and no text hides it at once.

export const TOAST_DURATION_MS = 3000;

export class ToastTimer {
  private m_text: string | null = null;
  private m_timer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly m_onChange: (text: string | null) => void) {}

  get text(): string | null {
    return this.m_text;
  }

  show(text: string | null | undefined): void {
    const next = text ? text : null;
    if (next === this.m_text) return;
    this.cancelTimer();
    this.m_text = next;
    this.m_onChange(next);
    if (next !== null) {
      this.m_timer = setTimeout(() => {
        this.m_timer = undefined;
        this.m_text = null;
        this.m_onChange(null);
      }, TOAST_DURATION_MS);
    }
  }

  dispose(): void {
    this.cancelTimer();
  }

  private cancelTimer(): void {
    if (this.m_timer !== undefined) clearTimeout(this.m_timer);
    this.m_timer = undefined;
  }
}
