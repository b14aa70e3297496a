import type { ShowToast } from '../../shell/toastTone';
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { FolderOpen, MessageSquare, User, X } from 'lucide-react';
import { AccountPanel } from '../../shell/auth/AccountPanel';
import { AppUpdatesSection } from '../../shell/updates/AppUpdatesSection';
import { MemoryPacksSettingsSection } from '../../packs/MemoryPacksSettingsSection';
import { PromptCreationPanel } from '../../catalogues/PromptCreationPanel';
import { AutomationSettingsPanel } from '../../catalogues/automation/AutomationSettingsPanel';
import { ChatPreferencesSection } from '../../chat/settings/ChatPreferencesSection';
import { FileSettingsSection } from '../../files/settings/FileSettingsSection';
import { useEmbeddingsMaintenance } from '../../files/embeddings/useEmbeddingsMaintenance';
import type { VaultPromptTemplate, VaultTaxonomyCategory } from '../../catalogues/catalogueTypes';
import type { SearchSettingControls } from '../../files/vault/vaultTypes';
import { SettingsMenuItem, type SettingsSectionId } from '../../shell/settings/SettingsMenuItem';
import { SettingsSectionHeader } from '../../shell/settings/SettingsSectionHeader';
import { chatInBuild } from '../../shell/settings/buildSettings';
import { ModalFrame } from '../../shell/dialogs/ModalFrame';
import { askQuestion } from '../../shell/hostCalls';
import { UnsavedEditsContext, useUnsavedEditsRegistry, type UnsavedEditsRegistry } from '../../catalogues/editing/unsavedEdits';

export const UNSAVED_EDITS_QUESTION = 'Some categories or prompt templates have changes that are not saved yet. Save them before closing Settings?';
export const UNSAVED_EDITS_LEAVE_QUESTION = 'Some categories or prompt templates have changes that are not saved yet. Save them before leaving Chat Settings?';

/**
 * Closes the dialog unless unsaved catalogue edits are on screen; then asks first. "Save" writes
 * them and closes only when every write went through (a refused one stays on screen with its
 * reason), "Discard" closes, and "Cancel" or dismissing the question keeps Settings open.
 */
async function closeAfterAsking(registry: UnsavedEditsRegistry, close: () => void, message = UNSAVED_EDITS_QUESTION): Promise<void> {
  const pending = registry.pending();
  if (pending.length === 0) {
    close();
    return;
  }
  const answer = await askQuestion({
    message,
    title: 'Unsaved changes',
    kind: 'warning',
    buttons: { custom: ['Save', 'Discard', 'Cancel'] },
  }).catch(() => 'Cancel');
  if (answer === 'Discard') {
    close();
    return;
  }
  if (answer !== 'Save') return;
  for (const edits of pending) if (!(await edits.save())) return;
  close();
}

export interface SettingsDialogProps extends SearchSettingControls {
  open: boolean;
  onClose(): void;
  libraryFolderPath: string | null;
  vaultPickError: string | null;
  vaultTaxonomy: VaultTaxonomyCategory[];
  refreshVaultTaxonomy(): Promise<void>;
  vaultPromptTemplates: VaultPromptTemplate[];
  refreshVaultPromptTemplates(): Promise<void>;
  vaultCatalogueLoadErrors?: { taxonomy: string | null; promptTemplates: string | null };
  showAdvancedSettings: boolean;
  onSetShowAdvancedSettings(value: boolean): void;
  onSettingsToast?: ShowToast;
  onBulkImportMarkdownFromFolder(): void;
  onRefreshVaultFiles(): void;
  onStartMemoryPackInChat(packId: string): void;
}

const noToast = () => undefined;

export function SettingsDialog(props: SettingsDialogProps) {
  const { open, onClose, showAdvancedSettings } = props;
  const [section, setSection] = useState<SettingsSectionId>('account');
  const unsavedEdits = useUnsavedEditsRegistry();
  const requestClose = () => void closeAfterAsking(unsavedEdits, onClose);
  // Another page unmounts the editors, so leaving one with unsaved edits asks as closing does.
  const selectSection = (id: SettingsSectionId) => {
    if (id !== section) void closeAfterAsking(unsavedEdits, () => setSection(id), UNSAVED_EDITS_LEAVE_QUESTION);
  };

  useEffect(() => {
    if (open) setSection('account');
  }, [open]);

  useEffect(() => {
    if (!showAdvancedSettings) setSection((s) => (s === 'fileSettings' ? 'account' : s));
  }, [showAdvancedSettings]);

  const onToast = props.onSettingsToast ?? noToast;
  const shown: SettingsSectionId = section === 'fileSettings' && !showAdvancedSettings ? 'account' : section;
  // File Settings' index upkeep lives here, so it outlives moving between the dialog's pages.
  const maintenance = useEmbeddingsMaintenance(props.libraryFolderPath, open && shown === 'fileSettings', onToast);
  // Each page starts at its top: the pages share one scrolling box, which would otherwise open a
  // page at the place the one before was scrolled to.
  const contentRef = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (contentRef.current) contentRef.current.scrollTop = 0;
  }, [shown, open]);

  if (!open) return null;

  return (
    <ModalFrame layer="layer-315" className="settings-overlay" panelClassName="settings-panel" labelledBy="settings-dialog-title" onClose={requestClose}>
      <header className="settings-header">
        <div>
          <h2 id="settings-dialog-title" className="settings-title">
            Settings
          </h2>
          <p className="qv-muted settings-subtitle">{chatInBuild() ? 'Account and chat settings' : 'Account, catalogues and memory packs'}</p>
        </div>
        <button type="button" className="qv-button qv-button-ghost icon-button" aria-label="Close settings" onClick={requestClose}>
          <X size={18} aria-hidden="true" />
        </button>
      </header>
      <div className="settings-body">
        <nav className="settings-menu" aria-labelledby="settings-dialog-title">
          <div className="settings-menu-caption">Menu</div>
          <SettingsMenuItem
            id="account"
            activeId={shown}
            onSelect={selectSection}
            icon={User}
            label="Account"
            hint={chatInBuild() ? 'Sign in for AI chat' : 'Updates · advanced settings'}
          />
          <SettingsMenuItem
            id="chatSettings"
            activeId={shown}
            onSelect={selectSection}
            icon={MessageSquare}
            label="Chat Settings"
            hint="Prompts · templates · chat prefs"
          />
          {showAdvancedSettings ? (
            <SettingsMenuItem
              id="fileSettings"
              activeId={shown}
              onSelect={selectSection}
              icon={FolderOpen}
              label="File Settings"
              hint="Library · import · search"
            />
          ) : null}
        </nav>
        <div ref={contentRef} className="settings-content qv-scrollbar" role="tabpanel" aria-live="polite">
          <UnsavedEditsContext.Provider value={unsavedEdits}>
            {shown === 'account' ? <AccountSection {...props} onToast={onToast} /> : null}
            {shown === 'chatSettings' ? <ChatSettingsSection {...props} onToast={onToast} /> : null}
            {shown === 'fileSettings' ? <FileSettingsSection {...props} onToast={onToast} maintenance={maintenance} /> : null}
          </UnsavedEditsContext.Provider>
        </div>
      </div>
    </ModalFrame>
  );
}

type SectionProps = SettingsDialogProps & { onToast: ShowToast };

function AccountSection({ onToast, showAdvancedSettings, onSetShowAdvancedSettings }: SectionProps) {
  return (
    <div className="settings-section">
      <SettingsSectionHeader title="Account">
        {chatInBuild() ? 'Sign in to use AI chat through the Quillstack gateway.' : 'App updates and the advanced settings.'}
      </SettingsSectionHeader>
      <AccountPanel onToast={onToast} />
      <AppUpdatesSection onToast={onToast} />
      <label className="settings-block settings-advanced">
        <input type="checkbox" checked={showAdvancedSettings} onChange={(e) => onSetShowAdvancedSettings(e.target.checked)} />
        <span>
          <span className="settings-advanced-label">Advanced settings</span>
          <span className="settings-advanced-explanation qv-muted">
            Show File Settings, indexing and metadata badges in Files, search debug sliders, match labels, vault save automation, and max vault files in chat
            context.
          </span>
        </span>
      </label>
    </div>
  );
}

function ChatSettingsSection(props: SectionProps) {
  const { onToast, showAdvancedSettings } = props;
  const vaultRoot = props.libraryFolderPath?.trim() ?? '';
  return (
    <div className="settings-section">
      <SettingsSectionHeader title="Chat Settings">
        Memory packs, prompt creation (categories, templates), vault save automation, and chat preferences — stored locally with your vault where noted.
      </SettingsSectionHeader>
      <section className="settings-block settings-block-first">
        <h3 className="settings-block-label">Memory packs</h3>
        <MemoryPacksSettingsSection
          vaultRoot={vaultRoot}
          onToast={onToast}
          onInstalled={props.onRefreshVaultFiles}
          onStartPackInChat={props.onStartMemoryPackInChat}
        />
      </section>
      <section className="settings-block">
        <h3 className="settings-block-label">Prompt creation</h3>
        {vaultRoot !== '' ? (
          <div className="settings-prompt-panel">
            <PromptCreationPanel
              libraryFolderPath={vaultRoot}
              vaultTaxonomy={props.vaultTaxonomy}
              refreshVaultTaxonomy={props.refreshVaultTaxonomy}
              vaultPromptTemplates={props.vaultPromptTemplates}
              refreshVaultPromptTemplates={props.refreshVaultPromptTemplates}
              catalogueLoadErrors={props.vaultCatalogueLoadErrors}
              onToast={onToast}
            />
          </div>
        ) : (
          <p className="qv-muted">Choose your library folder during setup first to edit categories and prompt templates.</p>
        )}
      </section>
      {showAdvancedSettings ? (
        <section className="settings-block">
          <h3 className="settings-block-label">Vault save automation</h3>
          {vaultRoot !== '' ? (
            <AutomationSettingsPanel vaultRoot={vaultRoot} onToast={onToast} onPrefsChanged={props.refreshVaultTaxonomy} />
          ) : (
            <p className="qv-muted">Choose your library folder during setup first to configure AI prefill and silent save for chat → vault exports.</p>
          )}
        </section>
      ) : null}
      {showAdvancedSettings ? (
        <section className="settings-block">
          <h3 className="settings-block-label">Chat preferences</h3>
          <p className="qv-muted">
            Chat send, <strong>Compress…</strong>, and <strong>Save to vault…</strong> use your Quillstack account (Settings → Account). Set the maximum vault
            files per send here.
          </p>
          <ChatPreferencesSection onToast={onToast} showAdvancedSettings={showAdvancedSettings} />
        </section>
      ) : null}
    </div>
  );
}
