// The root's one toast line: a new text shows for 3 seconds from its own arrival, the same text
// again changes nothing, and no text hides it at once. The tone travels with its text.
import type { ToastTone } from '../shell/toastTone';

export const TOAST_DURATION_MS = 3000;

export class ToastTimer {
  private m_text: string | null = null;
  private m_tone: ToastTone = 'info';
  private m_timer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly m_onChange: (text: string | null, tone: ToastTone) => void) {}

  get text(): string | null {
    return this.m_text;
  }

  get tone(): ToastTone {
    return this.m_tone;
  }

  show(text: string | null | undefined, tone: ToastTone = 'info'): void {
    const next = text ? text : null;
    if (next === this.m_text && (next === null || tone === this.m_tone)) return;
    this.cancelTimer();
    this.m_text = next;
    this.m_tone = tone;
    this.m_onChange(next, tone);
    if (next !== null) {
      this.m_timer = setTimeout(() => {
        this.m_timer = undefined;
        this.m_text = null;
        this.m_onChange(null, this.m_tone);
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
