// The user guide. This module is loaded on first use, so the main page does not carry the text.
import { useEffect, useRef } from 'react';
import { X } from 'lucide-react';
import guideText from './userGuide.md?raw';
import { GuideMarkdown } from './GuideMarkdown';
import { useModalFocus } from '../useModalFocus';

export interface HelpManualModalProps {
  open: boolean;
  onClose(): void;
}

export function HelpManualModal({ open, onClose }: HelpManualModalProps) {
  const bodyRef = useRef<HTMLDivElement>(null);
  const dialogRef = useRef<HTMLDivElement>(null);
  // The guide's text takes focus, so that the keys scroll it at once.
  useModalFocus(dialogRef, open, bodyRef);

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open, onClose]);

  if (!open) return null;
  return (
    <div
      ref={dialogRef}
      className="qv-overlay layer-300 help-overlay"
      role="dialog"
      aria-modal="true"
      aria-labelledby="help-manual-title"
      tabIndex={-1}
    >
      <button type="button" className="qv-modal-backdrop overlay-backdrop" aria-label="Close help" onClick={onClose} />
      <div className="qv-modal help-panel">
        <header className="help-header">
          <h2 id="help-manual-title" className="help-title">
            User guide
          </h2>
          <button type="button" className="qv-button qv-button-ghost icon-button" aria-label="Close" onClick={onClose}>
            <X size={18} aria-hidden="true" />
          </button>
        </header>
        <div ref={bodyRef} className="help-body markdown-preview qv-scrollbar" tabIndex={-1}>
          <GuideMarkdown text={guideText} scrollRef={bodyRef} />
        </div>
      </div>
    </div>
  );
}
