// The user guide. This module is loaded on first use, so the main page does not carry the text.
import { useRef } from 'react';
import { X } from 'lucide-react';
import guideText from './userGuide.md?raw';
import { GuideMarkdown } from './GuideMarkdown';
import { ModalFrame } from '../dialogs/ModalFrame';

export interface HelpManualModalProps {
  open: boolean;
  onClose(): void;
}

export function HelpManualModal({ open, onClose }: HelpManualModalProps) {
  const bodyRef = useRef<HTMLDivElement>(null);
  if (!open) return null;
  return (
    // The guide's text takes focus, so that the keys scroll it at once.
    <ModalFrame
      layer="layer-300"
      className="help-overlay"
      panelClassName="help-panel"
      labelledBy="help-manual-title"
      backdropLabel="Close help"
      initialFocus={bodyRef}
      onClose={onClose}
    >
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
    </ModalFrame>
  );
}
