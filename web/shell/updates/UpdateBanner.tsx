import { Download, LoaderCircle, X } from 'lucide-react';
import { useUpdater } from './useUpdater';
import { BannerText } from '../BannerText';

export function UpdateBanner() {
  const updater = useUpdater();
  if (!updater || !updater.available) return null;
  const { state } = updater;

  if (state.phase === 'available' && state.targetVersion) {
    return (
      <div className="qv-status-banner qv-status-banner-info update-banner" role="status" aria-live="polite">
        <Download className="update-banner-icon qv-status-banner-accent-info" aria-hidden="true" />
        <BannerText className="update-banner-text">
          <p>
            <strong className="qv-status-banner-accent-info">Update available.</strong> Quillstack {state.targetVersion} is ready to install.
          </p>
          {state.releaseNotes ? <p className="update-banner-notes">{state.releaseNotes}</p> : null}
        </BannerText>
        <div className="update-banner-actions">
          <button type="button" className="qv-button qv-button-primary" onClick={() => void updater.installAvailableUpdate()}>
            Update now
          </button>
          <button type="button" className="qv-button qv-button-ghost" onClick={updater.dismissAvailableUpdate}>
            Later
          </button>
        </div>
      </div>
    );
  }

  if (state.phase === 'installing') {
    const progress = state.progressPercent !== null && state.progressPercent > 0 ? `${state.progressPercent}%` : 'Downloading…';
    return (
      <div className="qv-status-banner qv-status-banner-progress update-banner" role="status" aria-live="polite">
        <LoaderCircle className="update-banner-icon qv-status-banner-accent-progress spin" aria-hidden="true" />
        <BannerText className="update-banner-text">
          <p>Installing update… {progress}</p>
          <p className="update-banner-notes">Quillstack will restart when the update finishes.</p>
        </BannerText>
      </div>
    );
  }

  if (state.phase === 'error' && state.errorMessage) {
    return (
      <div className="qv-status-banner qv-status-banner-warning update-banner" role="alert">
        <BannerText className="update-banner-text">
          <p>
            <strong className="qv-status-banner-accent-warning">Update failed.</strong> {state.errorMessage}
          </p>
        </BannerText>
        <button type="button" className="qv-button qv-button-ghost update-banner-dismiss" aria-label="Dismiss update error" onClick={updater.clearUpdateError}>
          <X className="update-banner-icon" aria-hidden="true" />
        </button>
      </div>
    );
  }

  return null;
}
