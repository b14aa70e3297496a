import { useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import { CircleAlert, CircleCheck, Info } from 'lucide-react';
import type { ToastTone } from '../shell/toastTone';
import { chooseToastSpot, toastSpots, visibleControlBoxes } from './toastSpot';

const TONE_CLASS: Record<ToastTone, string> = {
  info: 'qv-toast-brand',
  success: 'qv-alert qv-alert-success',
  error: 'qv-alert qv-alert-danger',
};

/** The root's toast, placed where it covers no control that is on screen when it appears. */
export function AppToast({ text, tone }: { text: string; tone: ToastTone }) {
  const ref = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<CSSProperties | null>(null);

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const size = el.getBoundingClientRect();
    const header = document.querySelector('header.qv-titlebar');
    const topInset = header ? header.getBoundingClientRect().bottom : 0;
    const spots = toastSpots(size, { width: window.innerWidth, height: window.innerHeight }, topInset);
    const spot = chooseToastSpot(spots, visibleControlBoxes(document, el));
    setPlace({ left: spot.box.left, top: spot.box.top, maxWidth: spot.box.width });
  }, [text]);

  const Icon = tone === 'error' ? CircleAlert : tone === 'success' ? CircleCheck : Info;
  return (
    <div
      ref={ref}
      className={`app-toast ${TONE_CLASS[tone]}`}
      role={tone === 'error' ? 'alert' : 'status'}
      data-tone={tone}
      style={place ?? { visibility: 'hidden' }}
    >
      <Icon className="app-toast-icon" aria-hidden="true" />
      <span className="app-toast-text">{text}</span>
    </div>
  );
}
