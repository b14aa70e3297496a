// The parts the pack views share: the dialog frame with its sparkles header, and the catalogue's
// error line and loading line before the list.
import { Loader2, Sparkles } from 'lucide-react';
import type { ReactNode } from 'react';
import type { Layer } from '../shell/dialogs/layers';
import { ModalFrame } from '../shell/dialogs/ModalFrame';

export function PackDialogFrame(props: {
  title: string;
  intro: ReactNode;
  onClose(): void;
  headerEnd?: ReactNode;
  footer: ReactNode;
  children: ReactNode;
  layer: Layer;
}) {
  return (
    <ModalFrame layer={props.layer} panelClassName="qv-pack-dialog" label={props.title} backdropLabel="Close" onClose={props.onClose}>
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
    </ModalFrame>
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
