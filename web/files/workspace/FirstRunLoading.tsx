// What the Files workspace shows until the shell has said whether a vault is open. The page's
// entry script draws it too, while the workspace's own script is still on its way.
import { AppLogo } from '../../shell/AppLogo';

export function FirstRunLoading() {
  return (
    <div className="qv-first-run">
      <AppLogo className="qv-first-run-logo qv-pulse" />
      <p className="qv-muted">Loading…</p>
    </div>
  );
}
