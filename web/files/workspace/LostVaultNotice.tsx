// What the workspace shows once the vault's folder has gone from under it (renamed, deleted, or on
// a drive that went away): which folder, that the open note's text is still here, and the three
// ways on. Nothing is closed or dropped until the user picks "Close library".
import { textToBase64 } from '../../shell/base64';
import { askSavePath, writePickedFile } from '../../shell/hostCalls';

export function lostVaultMessage(root: string, unsavedText: boolean): string {
  const lead = `The library folder ${root} is no longer there.`;
  return unsavedText
    ? `${lead} Your unsaved text is kept here: save it somewhere else, or put the folder back and press Refresh.`
    : `${lead} Put the folder back and press Refresh, or close the library to choose another folder.`;
}

/**
 * Writes a note's text to a file the user picks in the save dialog; the path written, or null
 * when the dialog was cancelled. Only a path picked there may be written.
 */
export async function saveNoteCopyAs(fileName: string, text: string): Promise<string | null> {
  const path = await askSavePath({
    title: 'Save note as',
    defaultPath: fileName,
    filters: [{ name: 'Markdown', extensions: ['md'] }],
  });
  if (typeof path !== 'string' || path === '') return null;
  await writePickedFile(path, textToBase64(text));
  return path;
}

export interface LostVaultNoticeProps {
  root: string;
  unsavedText: boolean;
  /** Present while a note is open: its text can be saved elsewhere. */
  onSaveAs?(): void;
  onRefresh(): void;
  onClose(): void;
}

export function LostVaultNotice(props: LostVaultNoticeProps) {
  return (
    <div className="qv-alert qv-alert-warning qv-workspace-notice" role="alert">
      <p>{lostVaultMessage(props.root, props.unsavedText)}</p>
      <div className="qv-workspace-notice-actions">
        {props.onSaveAs ? (
          <button type="button" className="qv-button qv-button-primary" onClick={props.onSaveAs}>
            Save as…
          </button>
        ) : null}
        <button type="button" className="qv-button" onClick={props.onRefresh}>
          Refresh
        </button>
        <button type="button" className="qv-button" onClick={props.onClose}>
          Close library
        </button>
      </div>
    </div>
  );
}
