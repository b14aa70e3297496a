// What the Files workspace shows while no vault is open: the restore, the offer of the default
// folder with the other ways in, or why no default folder could be offered.
import { AppLogo } from '../../shell/AppLogo';
import { chatInBuild } from '../../shell/settings/buildSettings';
import { FirstRunLoading } from './FirstRunLoading';
import { stripExtendedPathPrefix } from '../../shell/window/windowsPath';

export interface FirstRunScreenProps {
  bootstrapDone: boolean;
  suggestedDefaultPath: string | null;
  error: string | null;
  vaultPickError: string | null;
  onCreateRecommendedFolder(): void;
  onChooseEmptyLibraryFolder(): void;
  onChooseExistingLibraryFolder(): void;
  onRetrySuggestDefaultVault(): void;
}

/** The last segment of a path, ignoring trailing separators. */
export function folderNameOf(path: string): string {
  const trimmed = path.replace(/[\\/]+$/, '');
  return trimmed.slice(Math.max(trimmed.lastIndexOf('/'), trimmed.lastIndexOf('\\')) + 1);
}

export function FirstRunScreen(props: FirstRunScreenProps) {
  const { bootstrapDone, suggestedDefaultPath, error, vaultPickError } = props;
  if (!bootstrapDone) return <FirstRunLoading />;
  if (suggestedDefaultPath) {
    return (
      <div className="qv-first-run">
        <AppLogo className="qv-first-run-logo" />
        <h1 className="qv-first-run-title">Welcome to Quillstack</h1>
        {chatInBuild() ? (
          <p className="qv-first-run-text">
            Quillstack keeps your files in one folder on your computer. Those files are the <em>memory the AI uses when you chat</em>
            —notes and saved answers stay on your disk, under your control.
          </p>
        ) : (
          <p className="qv-first-run-text">
            Quillstack keeps your notes in one folder on your computer, as Markdown files you can search by name, keyword and meaning—they stay on your disk,
            under your control.
          </p>
        )}
        <button type="button" className="qv-button qv-button-primary qv-first-run-start" onClick={props.onCreateRecommendedFolder}>
          Get started
        </button>
        <p className="qv-muted qv-first-run-note">Creates your folder in Documents ({folderNameOf(suggestedDefaultPath)})</p>
        {vaultPickError ? (
          <p className="qv-alert qv-alert-warning" role="alert">
            {vaultPickError}
          </p>
        ) : null}
        <details className="qv-first-run-more">
          <summary>More options</summary>
          <div className="qv-first-run-options">
            <div>
              <div className="qv-first-run-label">Default folder location</div>
              <code className="qv-first-run-path">{stripExtendedPathPrefix(suggestedDefaultPath)}</code>
            </div>
            <button type="button" className="qv-button" onClick={props.onCreateRecommendedFolder}>
              Create and use this folder
            </button>
            <button type="button" className="qv-button" onClick={props.onChooseEmptyLibraryFolder}>
              Choose a different empty folder…
            </button>
            <button type="button" className="qv-button" onClick={props.onChooseExistingLibraryFolder}>
              Use a folder that already has your files…
            </button>
            <p className="qv-muted">
              For a fresh start, pick an empty folder. If you moved Quillstack or your notes from another computer, choose the folder that already contains your
              saved files.
            </p>
            <p className="qv-muted">
              A short welcome file is added when you create a new folder (<code>README.md</code> or <code>Quillstack-Welcome.md</code>).
            </p>
          </div>
        </details>
      </div>
    );
  }
  return (
    <div className="qv-first-run">
      <h1 className="qv-first-run-title">Welcome to Quillstack</h1>
      <p className="qv-alert qv-alert-warning" role="alert">
        {error && error.trim() !== '' ? error : 'We could not determine the suggested files folder under your Documents directory.'}
      </p>
      <p className="qv-muted">Fix the issue above if you can, then try again.</p>
      <button type="button" className="qv-button qv-button-primary" onClick={props.onRetrySuggestDefaultVault}>
        Try again
      </button>
    </div>
  );
}
