// The dialogs the Files workspace opens over itself: the classified save ("New file", imports,
// a compiled prompt kept as a note), the open note's details, quick open and building a prompt.
import type { VaultPromptOutputPreset, VaultPromptTemplate, VaultTaxonomyCategory } from '../../catalogues/catalogueTypes';
import type { ClassifiedSavePreset } from '../dialogs/classifiedSavePreset';
import { LazyNoteDetailsDialog, LazySaveClassifiedNoteDialog } from '../dialogs/LazyNoteDialogs';
import { joinFrontMatter, splitFrontMatter } from '../notes/noteText';
import { LazyPromptFlow } from '../prompt/LazyPromptFlow';
import type { PromptFlowProps } from '../prompt/PromptFlow';
import { QuickOpenDialog } from '../quick/QuickOpenDialog';
import type { VaultRecent } from '../vault/vaultRecents';
import type { VaultEntry } from '../vault/vaultTypes';
import type { OpenNote } from './useOpenNote';

/** An open request of the classified-save dialog; `form` grows with every new preset. */
export interface SaveRequest {
  open: boolean;
  preset: ClassifiedSavePreset | null;
  dest: string | null;
  form: number;
}

export interface WorkspaceDialogsProps {
  vaultRoot: string;
  entries: VaultEntry[];
  selected: VaultEntry | null;
  note: OpenNote;
  vaultTaxonomy: VaultTaxonomyCategory[];
  vaultPromptOutputPresets: VaultPromptOutputPreset[];
  vaultPromptTemplates: VaultPromptTemplate[];
  saveRequest: SaveRequest;
  /** Where a new note goes unless the request names a folder. */
  currentFolder: string;
  onSaveClosed(): void;
  onSaved(relativePath: string, touchedPaths: string[]): void;
  detailsOpen: boolean;
  onDetailsClosed(): void;
  onDetailsApplied(newRelativePath: string, touchedPaths: string[]): void;
  quickOpen: boolean;
  recents: VaultRecent[];
  onQuickOpenClosed(): void;
  onQuickOpenPicked(entry: VaultEntry): void;
  /** Shows a failure in the workspace's message line. */
  onError(message: string): void;
  prompt: Omit<PromptFlowProps, 'vaultRoot' | 'vaultTaxonomy' | 'vaultPromptOutputPresets' | 'vaultPromptTemplates'>;
}

export function WorkspaceDialogs(props: WorkspaceDialogsProps) {
  const { vaultRoot, selected, note, saveRequest } = props;
  const preset = saveRequest.preset;
  const catalogues = {
    vaultTaxonomy: props.vaultTaxonomy,
    vaultPromptOutputPresets: props.vaultPromptOutputPresets,
    vaultPromptTemplates: props.vaultPromptTemplates,
  };
  // The details dialog reads the whole note only while it is open, so a key typed in a long note
  // does not join and split it again here.
  const fullText = props.detailsOpen ? joinFrontMatter(note.frontMatterYaml, note.editorText) : '';
  const unsavedEdits = props.detailsOpen && splitFrontMatter(fullText).body !== splitFrontMatter(joinFrontMatter(note.frontMatterYaml, note.savedBody)).body;
  return (
    <>
      <LazySaveClassifiedNoteDialog
        open={saveRequest.open}
        vaultRoot={vaultRoot}
        defaultParentRelative={saveRequest.dest ?? props.currentFolder}
        variant={preset?.docType === 'prompt' ? 'compiled-prompt' : 'default'}
        initialBody={preset?.body ?? ''}
        initialDocType={preset?.docType}
        initialTitle={preset?.title}
        initialCategory={preset?.category}
        initialTagsComma={preset?.tagsComma}
        initialDate={preset?.date}
        fileFrontMatter={preset?.fileFrontMatter}
        formSessionKey={saveRequest.form}
        vaultTaxonomy={props.vaultTaxonomy}
        onClose={props.onSaveClosed}
        onSaved={props.onSaved}
        onLoadFailed={props.onError}
      />
      {selected?.entryType === 'markdown' ? (
        <LazyNoteDetailsDialog
          open={props.detailsOpen}
          vaultRoot={vaultRoot}
          relativePath={selected.relativePath}
          markdownContent={fullText}
          unsavedEdits={unsavedEdits}
          vaultTaxonomy={props.vaultTaxonomy}
          onClose={props.onDetailsClosed}
          onApplied={props.onDetailsApplied}
          onLoadFailed={props.onError}
        />
      ) : null}
      <QuickOpenDialog
        open={props.quickOpen}
        vaultRoot={vaultRoot}
        entries={props.entries}
        recents={props.recents}
        onClose={props.onQuickOpenClosed}
        onPick={props.onQuickOpenPicked}
      />
      <LazyPromptFlow {...props.prompt} vaultRoot={vaultRoot} {...catalogues} />
    </>
  );
}
