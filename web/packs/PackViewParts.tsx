// The parts the pack views share: the dialog frame with its sparkles header, and the catalogue's
// error line and loading line before the list.
import { Loader2, Sparkles } from 'lucide-react';
import type { ReactNode } from 'react';
import type { Layer } from '../shell/layers';

export function PackDialogFrame(props: {
  title: string;
  intro: ReactNode;
  onBackdrop(): void;
  headerEnd?: ReactNode;
  footer: ReactNode;
  children: ReactNode;
  layer: Layer;
}) {
  return (
    <div className={`qv-overlay ${props.layer}`} role="dialog" aria-modal="true" aria-label={props.title}>
      <button type="button" className="qv-modal-backdrop overlay-backdrop" aria-label="Close" tabIndex={-1} onClick={props.onBackdrop} />
      <div className="qv-modal qv-pack-dialog">
        <header className="qv-pack-dialog-header">
          <Sparkles size={20} aria-hidden="true" />
          <div>
            <h2>{props.title}</h2>
            <p className="qv-muted">{props.intro}</p>
          </div>
          {props.headerEnd}
        </header>
        <div className="qv-pack-dialog-body">{props.children}</div>
        <footer className="qv-pack-dialog-footer">{props.footer}</footer>
      </div>
    </div>
  );
}

export function PackCatalogStatus(props: { error: string | null; loading: boolean; loadingText: string; children: ReactNode }) {
  return (
    <>
      {props.error ? (
        <p className="qv-alert qv-alert-danger" role="alert">
          {props.error}
        </p>
      ) : null}
      {props.loading ? (
        <p className="qv-muted">
          <Loader2 size={14} className="spin" aria-hidden="true" /> {props.loadingText}
        </p>
      ) : (
        props.children
      )}
    </>
  );
}
