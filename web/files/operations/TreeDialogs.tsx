// The tree's context menu and its dialogs: a new sub-folder, a new name, a move, and deleting.
import { useEffect, useRef, type KeyboardEvent as ReactKeyboardEvent, type ReactNode } from 'react';
import { FormModal } from '../dialogs/FormModal';
import { useMenuAtPoint } from '../../shell/window/stayInWindow';

export interface TreeMenuProps {
  x: number;
  y: number;
  hasEntry: boolean;
  /** Opened from the keyboard: the first item takes the focus. */
  focusFirst: boolean;
  onRename(): void;
  onMove(): void;
  onDelete(): void;
  onCreateFolder(): void;
  /** `chosen` is true when an item was picked, false when the menu was dismissed. */
  onClose(chosen: boolean): void;
}

export function TreeContextMenu({ x, y, hasEntry, focusFirst, onRename, onMove, onDelete, onCreateFolder, onClose }: TreeMenuProps) {
  const menu = useRef<HTMLDivElement>(null);
  const place = useMenuAtPoint(menu, x, y);
  useEffect(() => {
    // Seen before other handlers, so a press elsewhere closes the menu whatever it then does.
    const onPointer = (e: PointerEvent) => {
      if (!menu.current?.contains(e.target as Node)) onClose(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onClose(false);
    };
    window.addEventListener('pointerdown', onPointer, true);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('pointerdown', onPointer, true);
      window.removeEventListener('keydown', onKey);
    };
  }, [onClose]);
  // Opened from the keyboard the first item has the focus; opened with the pointer the menu itself
  // does, so that the arrow keys reach its items either way.
  useEffect(() => {
    const first = menu.current?.querySelector<HTMLElement>('[role="menuitem"]');
    if (focusFirst && first) first.focus();
    else menu.current?.focus();
  }, [focusFirst]);
  const onKeyDown = (e: ReactKeyboardEvent<HTMLDivElement>) => {
    const items = [...(menu.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
    const at = items.indexOf(document.activeElement as HTMLElement);
    let next: number | null = null;
    if (e.key === 'ArrowDown') next = at < 0 ? 0 : (at + 1) % items.length;
    else if (e.key === 'ArrowUp') next = at < 0 ? items.length - 1 : (at - 1 + items.length) % items.length;
    else if (e.key === 'Home') next = 0;
    else if (e.key === 'End') next = items.length - 1;
    else if (e.key === 'Tab') {
      e.preventDefault();
      onClose(false);
      return;
    } else return;
    e.preventDefault();
    items[next]?.focus();
  };
  const item = (label: string, action: () => void, danger = false) => (
    <button
      type="button"
      role="menuitem"
      tabIndex={-1}
      className={`qv-menu-item${danger ? ' qv-menu-item-danger' : ''}`}
      onClick={() => {
        onClose(true);
        action();
      }}
    >
      {label}
    </button>
  );
  return (
    <div
      ref={menu}
      className="qv-menu qv-tree-menu"
      role="menu"
      aria-label="File actions"
      tabIndex={-1}
      style={{ position: 'fixed', left: place.left, top: place.top }}
      onKeyDown={onKeyDown}
    >
      {hasEntry ? (
        <>
          {item('Rename…', onRename)}
          {item('Move to…', onMove)}
          {item('Delete…', onDelete, true)}
          <div className="qv-menu-separator" role="separator" />
        </>
      ) : null}
      {item('Create sub-folder…', onCreateFolder)}
    </div>
  );
}

export interface MoveDialogProps {
  name: string;
  /** The folders the entry may go to, the vault root as the empty path. */
  folders: string[];
  folder: string;
  onFolderChange(folder: string): void;
  onSubmit(): void;
  onClose(): void;
}

/** "Move to…": the folder picked from a list that the arrow keys walk, Enter moves. */
export function MoveDialog({ name, folders, folder, onFolderChange, onSubmit, onClose }: MoveDialogProps) {
  const list = useRef<HTMLSelectElement>(null);
  useEffect(() => list.current?.focus(), []);
  return (
    <FormModal layer="layer-305" titleId="move-title" title="Move to" onClose={onClose} saveLabel="Move" onSave={onSubmit}>
      {folders.length === 0 ? <p>There is no other folder to move &quot;{name}&quot; into.</p> : <p>Choose the folder to move &quot;{name}&quot; into.</p>}
      <select
        hidden={folders.length === 0}
        ref={list}
        className="qv-select qv-move-folders"
        aria-label="Folder"
        size={Math.min(8, Math.max(2, folders.length))}
        value={folder}
        onChange={(e) => onFolderChange(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            onSubmit();
          }
        }}
      >
        {folders.map((f) => (
          <option key={f} value={f}>
            {f === '' ? 'Vault root' : f}
          </option>
        ))}
      </select>
    </FormModal>
  );
}

interface NameDialogProps {
  titleId: string;
  title: string;
  text: string;
  actionLabel: string;
  name: string;
  /** Select the name without its ".md" when the field opens, so typing replaces only the stem. */
  selectStem?: boolean;
  onNameChange(name: string): void;
  onSubmit(): void;
  onClose(): void;
}

function NameDialog({ titleId, title, text, actionLabel, name, selectStem = false, onNameChange, onSubmit, onClose }: NameDialogProps) {
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    const input = field.current;
    if (!input) return;
    input.focus();
    const stemEnd = selectStem && /\.md$/i.test(input.value) ? input.value.length - 3 : input.value.length;
    input.setSelectionRange(0, stemEnd);
    // Only when the dialog opens: later typing must keep the user's own selection.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the field's first selection only
  }, []);
  return (
    <FormModal layer="layer-305" titleId={titleId} title={title} onClose={onClose} saveLabel={actionLabel} onSave={onSubmit}>
      <p>{text}</p>
      <input
        ref={field}
        className="qv-input"
        aria-label="Name"
        autoFocus
        value={name}
        onChange={(e) => onNameChange(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            onSubmit();
          }
        }}
      />
    </FormModal>
  );
}

export function NewFolderDialog(props: Omit<NameDialogProps, 'titleId' | 'title' | 'text' | 'actionLabel'>) {
  return <NameDialog {...props} titleId="new-folder-title" title="Create sub-folder" text="Choose a name for the new folder." actionLabel="Create folder" />;
}

export function RenameDialog(props: Omit<NameDialogProps, 'titleId' | 'title' | 'text' | 'actionLabel'>) {
  return <NameDialog {...props} titleId="rename-title" title="Rename" text="Set a new name in the same folder." actionLabel="Rename" />;
}

export interface DeleteDialogProps {
  refused: boolean;
  text: ReactNode;
  onDelete(): void;
  onClose(): void;
}

export function DeleteDialog({ refused, text, onDelete, onClose }: DeleteDialogProps) {
  return refused ? (
    <FormModal layer="layer-305" titleId="delete-title" title="Cannot delete folder" onClose={onClose} saveLabel="OK" onSave={onClose} cancelLabel={null}>
      <p>{text}</p>
    </FormModal>
  ) : (
    <FormModal layer="layer-305" titleId="delete-title" title="Confirm delete" onClose={onClose} saveLabel="Delete" onSave={onDelete} danger>
      <p>{text}</p>
    </FormModal>
  );
}

export interface RetitleOfferProps {
  title: string;
  busy: boolean;
  onUpdate(): void;
  onDismiss(): void;
}

export function RetitleOffer({ title, busy, onUpdate, onDismiss }: RetitleOfferProps) {
  return (
    <div className="qv-panel qv-retitle-offer" role="region" aria-label="File name change">
      <p className="qv-retitle-heading">File name change</p>
      <p>
        Update the title in file details to match this name? Suggested title: <strong>{title}</strong>
      </p>
      <div className="qv-retitle-actions">
        <button type="button" className="qv-button qv-button-primary" disabled={busy} onClick={onUpdate}>
          {busy ? 'Updating…' : 'Update title'}
        </button>
        <button type="button" className="qv-button" disabled={busy} onClick={onDismiss}>
          Not now
        </button>
      </div>
    </div>
  );
}
