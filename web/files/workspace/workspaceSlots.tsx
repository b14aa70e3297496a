// The places in the Files workspace where its dialogs and file operations mount. Each slot gets
// what the workspace knows and the handlers it runs afterwards.
import type { MouseEvent, PointerEvent, ReactNode } from 'react';
import type { VaultPromptOutputPreset, VaultPromptTemplate, VaultTaxonomyCategory } from '../../catalogues/catalogueTypes';
import type { NotePreviewProps } from '../editor/NoteEditorPane';
import type { RankedMatch } from '../search/searchRanking';
import type { TreeDragState } from '../sidebar/FilesSidebar';
import type { VaultEntry } from '../vault/vaultTypes';
import type { VaultRecent } from '../vault/vaultRecents';
import { QuickOpenDialog } from '../quick/QuickOpenDialog';
import { ClassifiedSaveSlotFill, NoteDetailsSlotFill, renderNotePreviewFill, useFileOperationsFill } from './workspaceSlotFills';

/** What the classified-save dialog starts with; none is a blank "New file". */
export interface ClassifiedSavePreset {
  body: string;
  title?: string;
  docType?: string;
  category?: string;
}

export interface ClassifiedSaveSlotProps {
  open: boolean;
  vaultRoot: string;
  defaultParentRelative: string;
  variant: 'default' | 'compiled-prompt';
  initialBody: string;
  initialDocType?: string;
  initialTitle?: string;
  initialCategory?: string;
  /** Grows with every new preset, so the dialog starts a fresh form. */
  formKey: number;
  vaultTaxonomy: VaultTaxonomyCategory[];
  onClose(): void;
  onSaved(relativePath: string, touchedPaths: string[]): void;
}

export function ClassifiedSaveSlot(props: ClassifiedSaveSlotProps): ReactNode {
  return <ClassifiedSaveSlotFill {...props} />;
}

export interface NoteDetailsSlotProps {
  open: boolean;
  vaultRoot: string;
  relativePath: string;
  /** The note's full text from the editor, unsaved edits included. */
  fullText: string;
  /** The note's text as last saved; with `fullText` it tells whether there are unsaved edits. */
  savedFullText?: string;
  vaultTaxonomy: VaultTaxonomyCategory[];
  onClose(): void;
  onApplied(newRelativePath: string, touchedPaths: string[]): void;
}

export function NoteDetailsSlot(props: NoteDetailsSlotProps): ReactNode {
  return <NoteDetailsSlotFill {...props} />;
}

export interface QuickOpenSlotProps {
  open: boolean;
  vaultRoot: string;
  entries: VaultEntry[];
  recents: VaultRecent[];
  onClose(): void;
  onPick(entry: VaultEntry): void;
}

export function QuickOpenSlot(props: QuickOpenSlotProps): ReactNode {
  return <QuickOpenDialog {...props} />;
}

export interface PromptFlowRequest {
  ranked: RankedMatch[];
  manualSelection: string[];
}

export interface PromptFlowSlotProps {
  request: PromptFlowRequest | null;
  vaultRoot: string;
  vaultTaxonomy: VaultTaxonomyCategory[];
  vaultPromptOutputPresets: VaultPromptOutputPreset[];
  vaultPromptTemplates: VaultPromptTemplate[];
  onBusyChange(busy: boolean): void;
  onDone(): void;
  onStatus(message: string): void;
  onError(message: string): void;
  /** Notes the compiler rewrote: they are embedded again and the listing refreshed. */
  onNotesRewritten(paths: string[]): void;
  onAddCompiledPromptToChat(text: string): void;
  onSaveCompiledPrompt(preset: ClassifiedSavePreset): void;
  onTemplateSaved(): void;
  /** A compiled prompt went to the clipboard: "Create prompt" reads "Created" for a while. */
  onCopied(): void;
}

export { LazyPromptFlow as PromptFlowSlot } from '../prompt/LazyPromptFlow';

/** What the file operations (context menus, drag-move, drops, "Add file…") get from the workspace. */
export interface FileOperationsContext {
  vaultRoot: string;
  entries: VaultEntry[];
  selectedEntry: VaultEntry | null;
  currentFolder: string;
  setError(message: string | null): void;
  setStatus(message: string | null): void;
  refresh(): Promise<void>;
  openClassifiedSave(preset: ClassifiedSavePreset | null, destinationFolder?: string): void;
  /** Expands these folders and the folders above them. */
  expandFolders(folders: string[]): void;
  /** Selects an entry (the open note follows the selected note) after a rename or move. */
  setSelectedEntry?(entry: VaultEntry | null): void;
  /** The open note's whole text in the editor, unsaved edits included. */
  openNoteText?(): string;
  openNoteDirty?(): boolean;
  /** Reads the open note again from its file. */
  reloadOpenNote?(): Promise<void>;
  updateExpanded?(update: (expanded: ReadonlySet<string>) => Set<string>): void;
  closeClassifiedSave?(): void;
}

export interface FileOperations {
  /** The sidebar's "Add file…". */
  addFile(): void;
  /** True while a PDF is read for import ("Checking PDF…"). */
  pdfChecking: boolean;
  dragState?: TreeDragState;
  onRowPointerDown?(entry: VaultEntry, event: PointerEvent<HTMLElement>): void;
  consumeDragClick?(): boolean;
  onRowContextMenu?(entry: VaultEntry, parentForNewFolder: string, event: MouseEvent<HTMLElement>): void;
  onBackgroundContextMenu?(event: MouseEvent<HTMLElement>): void;
  /** The rename's title-update offer, shown in the sidebar. */
  titleUpdateOffer?: ReactNode;
  /** Menus and dialogs of the operations. */
  overlays?: ReactNode;
  /** Moves the PDF import queue on after a classified save or its dialog closed. */
  afterClassifiedSaved?(): void;
  afterClassifiedSaveClosed?(): void;
  /** Files handed over by the root (a PDF picked elsewhere). */
  queuePdfClassifiedImports?(paths: string[]): void;
}

export function useFileOperations(context: FileOperationsContext): FileOperations {
  return useFileOperationsFill(context);
}

/** The note's rendered view. */
export const renderNotePreview: ((props: NotePreviewProps) => ReactNode) | undefined = renderNotePreviewFill;
