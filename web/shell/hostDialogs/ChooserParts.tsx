// The in-page chooser's list of a folder's entries and its buttons, which become the question
// whether to replace a file of the name given when there is one.
import { File, Folder } from 'lucide-react';
import type { FolderListing } from './hostDialogs';
import { overwriteQuestion } from './chooserModel';

type FolderEntry = FolderListing['entries'][number];

export interface ChooserEntriesProps {
  entries: FolderEntry[];
  listed: boolean;
  isPressed(entry: FolderEntry): boolean | undefined;
  onClick(entry: FolderEntry): void;
  onDoubleClick(entry: FolderEntry): void;
}

export function ChooserEntries({ entries, listed, isPressed, onClick, onDoubleClick }: ChooserEntriesProps) {
  return (
    <ul className="page-chooser-list qv-scrollbar" aria-label="Folder contents">
      {entries.length === 0 && listed ? <li className="qv-muted page-chooser-empty">Nothing to choose here.</li> : null}
      {entries.map((e) => (
        <li key={e.name}>
          <button type="button" className="page-chooser-entry" aria-pressed={isPressed(e)} onClick={() => onClick(e)} onDoubleClick={() => onDoubleClick(e)}>
            {e.folder ? <Folder className="button-icon" aria-hidden="true" /> : <File className="button-icon" aria-hidden="true" />}
            <span>{e.name}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}

export interface ChooserButtonsProps {
  replacing: string | null;
  onReplace(): void;
  onKeep(): void;
  acceptLabel: string;
  acceptDisabled: boolean;
  onAccept(): void;
  onCancel(): void;
}

export function ChooserButtons(props: ChooserButtonsProps) {
  if (props.replacing) {
    return (
      <div className="page-chooser-replace" role="alert">
        <p>{overwriteQuestion(props.replacing)}</p>
        <div className="page-dialog-buttons">
          <button type="button" className="qv-button" onClick={props.onKeep}>
            Cancel
          </button>
          <button type="button" className="qv-button qv-button-primary" onClick={props.onReplace}>
            Replace
          </button>
        </div>
      </div>
    );
  }
  return (
    // Cancel first and the action last, as the desktop window's own dialogs have them.
    <div className="page-dialog-buttons">
      <button type="button" className="qv-button" onClick={props.onCancel}>
        Cancel
      </button>
      <button type="button" className="qv-button qv-button-primary" disabled={props.acceptDisabled} onClick={props.onAccept}>
        {props.acceptLabel}
      </button>
    </div>
  );
}
