// The text of a banner under the title bar or over the chat. In a short window each banner
// folds into one line, cut at its end, so that banners give way to what is below them (the
// chat's thread above all); a line that had to be cut gets a button that shows the whole text
// again, and folds it back.
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { ChevronDown, ChevronUp } from 'lucide-react';

/** Windows at most this high (a laptop's 1280x800 among them) fold their banners. */
export const SHORT_WINDOW_QUERY = '(max-height: 820px)';

function shortWindowNow(): boolean {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' && Boolean(window.matchMedia(SHORT_WINDOW_QUERY)?.matches);
}

export function useShortWindow(): boolean {
  const [short, setShort] = useState(shortWindowNow);
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return;
    const query = window.matchMedia(SHORT_WINDOW_QUERY);
    if (typeof query?.addEventListener !== 'function') return;
    const changed = () => setShort(query.matches);
    query.addEventListener('change', changed);
    changed();
    return () => query.removeEventListener('change', changed);
  }, []);
  return short;
}

export function BannerText({ className, children }: { className: string; children: ReactNode }) {
  const short = useShortWindow();
  const [unfolded, setUnfolded] = useState(false);
  const [cut, setCut] = useState(false);
  const body = useRef<HTMLDivElement>(null);
  const folded = short && !unfolded;
  useLayoutEffect(() => {
    const el = body.current;
    if (!el || !folded) return;
    const measure = () => setCut(el.scrollWidth > el.clientWidth + 1);
    measure();
    window.addEventListener('resize', measure);
    return () => window.removeEventListener('resize', measure);
  });
  return (
    <div className={`${className} qv-banner-text`} data-folded={folded ? 'true' : undefined}>
      <div className="qv-banner-text-body" ref={body}>
        {children}
      </div>
      {short && (unfolded || cut) ? (
        <button
          type="button"
          className="qv-button qv-button-ghost icon-button qv-banner-fold"
          aria-expanded={unfolded}
          aria-label={unfolded ? 'Fold to one line' : 'Show the whole text'}
          onClick={() => setUnfolded((u) => !u)}
        >
          {unfolded ? <ChevronUp size={14} aria-hidden="true" /> : <ChevronDown size={14} aria-hidden="true" />}
        </button>
      ) : null}
    </div>
  );
}
