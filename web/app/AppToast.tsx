import { useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import { CircleAlert, CircleCheck, Info } from 'lucide-react';
import type { ToastTone } from '../shell/toastTone';
import { chooseToastSpot, controlsInUseBoxes, coversAny, toastSpots, visibleControlBoxes, visibleTextBoxes, type Box } from './toastSpot';

const TONE_CLASS: Record<ToastTone, string> = {
  info: 'qv-toast-brand',
  success: 'qv-alert qv-alert-success',
  error: 'qv-alert qv-alert-danger',
};

/**
 * The root's toast, its whole text shown, placed where it covers no text and no control that is
 * on screen, and placed again when the screen under it changes (a workspace shown, a window
 * resized, a list scrolled) so that it never comes to lie over the composer, Send or a line
 * being read while it shows.
 */
export function AppToast({ text, tone }: { text: string; tone: ToastTone }) {
  const ref = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<CSSProperties | null>(null);

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    let current: Box | null = null;
    const placeToast = () => {
      const controls = visibleControlBoxes(document, el);
      const inUse = controlsInUseBoxes(document, el);
      const text = visibleTextBoxes(document, el);
      if (current && !coversAny(current, controls) && !coversAny(current, inUse) && !coversAny(current, text)) return;
      // Its own size, as wide as its text asks up to its limit, wherever it lies now.
      const kept = [el.style.left, el.style.maxWidth];
      el.style.left = '0px';
      el.style.maxWidth = '';
      const size = el.getBoundingClientRect();
      [el.style.left, el.style.maxWidth] = kept;
      const header = document.querySelector('header.qv-titlebar');
      const topInset = header ? header.getBoundingClientRect().bottom : 0;
      const spots = toastSpots(size, { width: window.innerWidth, height: window.innerHeight }, topInset);
      const spot = chooseToastSpot(spots, controls, inUse, text);
      if (current && spot.box.left === current.left && spot.box.top === current.top) return;
      current = spot.box;
      // On the element at once as well, so the frame being drawn already has it in its place.
      Object.assign(el.style, { left: `${spot.box.left}px`, top: `${spot.box.top}px`, maxWidth: `${spot.box.width}px`, visibility: '' });
      setPlace({ left: spot.box.left, top: spot.box.top, maxWidth: spot.box.width });
    };
    placeToast();
    let frame = 0;
    const later = () => {
      if (frame === 0) frame = requestAnimationFrame(() => ((frame = 0), placeToast()));
    };
    // A change of the page is answered before the next frame is drawn: a workspace shown under
    // the toast never shows with the toast over its controls.
    const watcher = new MutationObserver((changes) => {
      if (changes.some((c) => !el.contains(c.target))) placeToast();
    });
    watcher.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['hidden', 'class', 'style'] });
    window.addEventListener('resize', later);
    document.addEventListener('focusin', later);
    document.addEventListener('scroll', later, true);
    return () => {
      watcher.disconnect();
      window.removeEventListener('resize', later);
      document.removeEventListener('focusin', later);
      document.removeEventListener('scroll', later, true);
      if (frame !== 0) cancelAnimationFrame(frame);
    };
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
