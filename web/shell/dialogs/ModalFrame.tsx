// The one frame of every modal dialog: a full-window overlay on its stacking layer, a dimmed
// backdrop under the panel, focus kept inside while it is open, Escape and the backdrop closing
// it, and focus back on whatever opened it afterwards. Render it only while the dialog is shown.
import { useRef, type ReactNode, type RefObject } from 'react';
import type { Layer } from './layers';
import { useCountsAsErrorBox } from '../errorBoxes';
import { useModalEscape, useModalFocus } from './useModalFocus';

export interface ModalFrameProps {
  layer: Layer;
  /** Escape, the backdrop, and whatever the dialog's own buttons call. */
  onClose(): void;
  /** The id of the heading that names the dialog, or else `label`. */
  labelledBy?: string;
  label?: string;
  /** The id of the text that says what the dialog asks, for assistive technology. */
  describedBy?: string;
  /** Names the backdrop for assistive technology; without it the backdrop is hidden from them. */
  backdropLabel?: string;
  /** Classes of the overlay beside its layer. */
  className?: string;
  /** Classes of the panel beside `qv-modal`. */
  panelClassName?: string;
  /** The element to focus first (the dialog itself when none is given and no control took focus). */
  initialFocus?: RefObject<HTMLElement | null>;
  /** The dialog tells of a failure (or is a message box): quick capture waits until it is closed. */
  errorBox?: boolean;
  children: ReactNode;
}

export function ModalFrame({
  layer,
  onClose,
  labelledBy,
  label,
  describedBy,
  backdropLabel,
  className,
  panelClassName,
  initialFocus,
  errorBox = false,
  children,
}: ModalFrameProps) {
  const dialog = useRef<HTMLDivElement>(null);
  useCountsAsErrorBox(errorBox);
  useModalFocus(dialog, true, initialFocus);
  useModalEscape(dialog, true, onClose);
  return (
    <div
      ref={dialog}
      className={`qv-overlay ${layer}${className ? ` ${className}` : ''}`}
      role="dialog"
      aria-modal="true"
      aria-labelledby={labelledBy}
      aria-label={labelledBy ? undefined : label}
      aria-describedby={describedBy}
      tabIndex={-1}
    >
      <button
        type="button"
        className="qv-modal-backdrop overlay-backdrop"
        aria-label={backdropLabel}
        aria-hidden={backdropLabel ? undefined : true}
        tabIndex={-1}
        onClick={onClose}
      />
      <div className={panelClassName ? `qv-modal ${panelClassName}` : 'qv-modal'}>{children}</div>
    </div>
  );
}
