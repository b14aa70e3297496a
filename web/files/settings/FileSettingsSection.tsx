// The File Settings page: where the vault lies, the bulk import, the Files diagnostics switch,
// the quick-capture shortcut, the upkeep of the embeddings index and the meaning-search tuning.
import { SettingsSectionHeader } from '../../shell/settings/SettingsSectionHeader';
import { stripExtendedPathPrefix } from '../../shell/window/windowsPath';
import { isDesktopShell } from '../../shell/window/platform';
import type { SearchSettingControls, SemanticStrictness } from '../vault/vaultTypes';
import type { EmbeddingsMaintenance } from '../embeddings/useEmbeddingsMaintenance';
import { EmbeddingsIndexFrame, SearchTuningFrame } from './FileSettingsFrames';
import '../files.css';
import type { ShowToast } from '../../shell/toastTone';

export interface FileSettingsSectionProps extends SearchSettingControls {
  libraryFolderPath: string | null;
  vaultPickError: string | null;
  showAdvancedSettings?: boolean;
  onBulkImportMarkdownFromFolder?: () => void;
  onToast: ShowToast;
  maintenance: EmbeddingsMaintenance;
}

export { MAX_EXPANSION_RANGE, THRESHOLD_BIAS_RANGE } from './FileSettingsFrames';

const STRICTNESS: { value: SemanticStrictness; label: string }[] = [
  { value: 'conservative', label: 'Conservative' },
  { value: 'balanced', label: 'Balanced' },
  { value: 'broad', label: 'Broad' },
];

export function FileSettingsSection(props: FileSettingsSectionProps) {
  const { maintenance: m } = props;
  const vaultRoot = props.libraryFolderPath?.trim() || null;
  const noVault = vaultRoot === null;
  const canImport = isDesktopShell() && Boolean(props.onBulkImportMarkdownFromFolder);
  return (
    <div className="settings-section file-settings">
      <SettingsSectionHeader title="File Settings">
        Your Markdown library path, bulk import, Quick Capture shortcut, and semantic search tuning.
      </SettingsSectionHeader>

      <section className="settings-block settings-block-first">
        <h3 className="settings-block-label">Markdown library</h3>
        {vaultRoot ? (
          <>
            <p className="qv-muted">
              Folder whose <code>.md</code> files appear in the file list. The library location cannot be changed from Settings.
            </p>
            <p className="file-settings-path">
              <code>{stripExtendedPathPrefix(vaultRoot)}</code>
            </p>
            {props.vaultPickError ? (
              <p role="alert" className="file-settings-warning">
                {props.vaultPickError}
              </p>
            ) : null}
            <div className="file-settings-frame">
              <h4 className="file-settings-frame-label">Bulk Markdown import</h4>
              <p className="qv-muted">
                Copies every .md file from the <strong>top level only</strong> of a folder you choose into the vault root. No bulk category/YAML wizard — use
                sidebar <strong>Add file…</strong> for one‑at‑a‑time classified saves or edit details afterward.
              </p>
              <button type="button" className="qv-button" disabled={!canImport} onClick={() => props.onBulkImportMarkdownFromFolder?.()}>
                Import Markdown from folder…
              </button>
            </div>
          </>
        ) : (
          <p className="qv-muted">
            Complete the welcome step to choose your library folder. Capture and search settings below still apply once a folder is selected.
          </p>
        )}
      </section>

      <section className="settings-block">
        <h3 className="settings-block-label">File viewer</h3>
        <label className="file-settings-check">
          <input type="checkbox" checked={props.showFileIndexMetadata} onChange={(e) => props.onSetShowFileIndexMetadata(e.target.checked)} />
          <span>Show indexing and metadata badges in Files</span>
        </label>
        <p className="qv-muted">
          When enabled, each open note shows indexing status (Idle, Indexed, …) and metadata completeness (e.g. Metadata set) in the header, plus a read-only
          metadata block in Source view. Requires <strong>Advanced settings</strong> on Account to stay on.
        </p>
      </section>

      <section className="settings-block">
        <h3 className="settings-block-label">Capture &amp; search</h3>
        <p className="qv-muted">
          Shortcut: <kbd className="file-settings-key">Ctrl+Shift+Space</kbd> anywhere in the Quillstack window; the key cannot be changed.
        </p>

        <EmbeddingsIndexFrame maintenance={m} noVault={noVault} />

        <h4 className="file-settings-frame-label">Semantic strictness</h4>
        <div className="file-settings-buttons" role="group" aria-label="Semantic strictness">
          {STRICTNESS.map((s) => (
            <button
              key={s.value}
              type="button"
              className={`qv-button${props.semanticStrictness === s.value ? ' qv-button-primary' : ''}`}
              aria-pressed={props.semanticStrictness === s.value}
              onClick={() => props.onSetSemanticStrictness(s.value)}
            >
              {s.label}
            </button>
          ))}
        </div>

        <SearchTuningFrame {...props} />
      </section>
    </div>
  );
}
