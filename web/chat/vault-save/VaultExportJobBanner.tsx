// The save-to-vault job under the title bar: its progress, its review waiting, or its failure.
import { CircleAlert, CheckCircle2, LoaderCircle, X } from 'lucide-react';
import '../chat.css';
import { useVaultExportJob } from './VaultExportJobProvider';
import { exportPhaseLabel } from './vaultExportJob';
import type { ShowToast } from '../../shell/toastTone';
import { BannerText } from '../../shell/BannerText';

export interface VaultExportJobBannerProps {
  onReviewAndSave(): void;
  onToast: ShowToast;
}

export function VaultExportJobBanner({ onReviewAndSave, onToast }: VaultExportJobBannerProps) {
  const job = useVaultExportJob();
  const { state } = job;

  if (state.status === 'running') {
    return (
      <div className="qv-status-banner update-banner qv-export-banner-progress" role="status" aria-live="polite">
        <LoaderCircle className="update-banner-icon spin" aria-hidden="true" />
        <BannerText className="update-banner-text">
          <p>Saving chat to vault — {exportPhaseLabel(state.phase)}</p>
          <p className="update-banner-notes">{state.sessionLabel}</p>
        </BannerText>
        <div className="update-banner-actions">
          <button
            type="button"
            className="qv-button"
            onClick={() => {
              job.cancelExport();
              onToast('Vault save cancelled.');
            }}
          >
            Cancel
          </button>
        </div>
      </div>
    );
  }

  if (state.status === 'ready') {
    const failure = state.review.summaryFailure;
    // The short draft made in place of a failed summary is offered for review, in the failure's
    // look and words, never as a summary that is ready.
    const text =
      failure === undefined ? (
        <BannerText className="update-banner-text">
          <p>
            <strong className="qv-export-banner-accent">Chat summary ready</strong>
          </p>
          <p className="update-banner-notes">{state.sessionLabel} — review category, tags, and note text before saving.</p>
        </BannerText>
      ) : (
        <BannerText className="update-banner-text">
          <p>
            <strong className="qv-status-banner-accent-danger">The summary failed</strong>; a short draft was prepared — review it before saving.
          </p>
          <p className="update-banner-notes">
            {state.sessionLabel} — {failure}
          </p>
        </BannerText>
      );
    return (
      <div
        className={failure === undefined ? 'qv-status-banner update-banner qv-export-banner-ready' : 'qv-status-banner qv-status-banner-danger update-banner'}
        role={failure === undefined ? 'status' : 'alert'}
        aria-live={failure === undefined ? 'polite' : undefined}
      >
        {failure === undefined ? (
          <CheckCircle2 className="update-banner-icon qv-export-banner-accent" aria-hidden="true" />
        ) : (
          <CircleAlert className="update-banner-icon qv-status-banner-accent-danger" aria-hidden="true" />
        )}
        {text}
        <div className="update-banner-actions">
          <button type="button" className="qv-button qv-button-primary" onClick={onReviewAndSave}>
            Review &amp; save
          </button>
          <button
            type="button"
            className="qv-button qv-button-ghost icon-button"
            aria-label="Dismiss"
            title="Dismiss (you can still open Save to vault from the chat)"
            onClick={job.dismissReady}
          >
            <X size={16} aria-hidden="true" />
          </button>
        </div>
      </div>
    );
  }

  if (state.status === 'failed') {
    return (
      <div className="qv-status-banner qv-status-banner-danger update-banner" role="alert">
        <BannerText className="update-banner-text">
          <p>
            <strong className="qv-status-banner-accent-danger">Vault save failed</strong>
            {state.message === '' ? '.' : `: ${state.message}`}
          </p>
        </BannerText>
        <div className="update-banner-actions">
          <button type="button" className="qv-button" onClick={job.dismissFailed}>
            Dismiss
          </button>
        </div>
      </div>
    );
  }

  return null;
}
