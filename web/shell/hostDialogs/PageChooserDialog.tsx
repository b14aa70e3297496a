// A file or folder chooser of the loopback host, shown in its page where the desktop window
// has its native chooser. It lists what the host lets it list (the folders the page's files
// are scoped to), and the host checks the picked path again before the caller hears it.
import { useCallback, useEffect, useRef, useState } from 'react';
import { ArrowUp } from 'lucide-react';
import { errorMessageText } from '../errorText';
import { ModalFrame } from '../dialogs/ModalFrame';
import { listFolder, type ChooserShown, type DialogAnswer, type FolderListing } from './hostDialogs';
import { chooserTitle, joinPath, shownEntries, startOf, type ChooserKind } from './chooserModel';
import { ChooserButtons, ChooserEntries } from './ChooserParts';

export interface PageChooserDialogProps {
  kind: ChooserKind;
  shown: ChooserShown;
  /** Rejects with the host's reason when it refuses the pick; the chooser then stays open. */
  onAnswer(answer: DialogAnswer): Promise<void>;
}

export function PageChooserDialog({ kind, shown, onAnswer }: PageChooserDialogProps) {
  const first = useRef<HTMLInputElement>(null);
  const pickFolders = kind === 'folder' || (kind === 'open' && shown.directory === true);
  const filters = shown.filters ?? [];
  const [start] = useState(() => startOf(kind, shown.defaultPath));
  const [listing, setListing] = useState<FolderListing | null>(null);
  const [pathText, setPathText] = useState('');
  const [filterAt, setFilterAt] = useState(0);
  const [selected, setSelected] = useState<string[]>([]);
  const [name, setName] = useState(start.name);
  const [replacing, setReplacing] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const load = useCallback(async (path: string, fallBack = false) => {
    try {
      const next = await listFolder(path);
      setListing(next);
      setPathText(next.path);
      setSelected([]);
      setError(null);
    } catch (err) {
      if (fallBack) return load('');
      setError(errorMessageText(err));
    }
  }, []);
  useEffect(() => void load(start.folder, start.folder !== ''), [load, start.folder]);

  const answer = async (value: DialogAnswer) => {
    try {
      await onAnswer(value);
    } catch (err) {
      setError(errorMessageText(err));
    }
  };
  const cancel = () => void answer(null);

  const entries = listing ? shownEntries(listing, filters[filterAt] ?? null, !pickFolders) : [];
  const pickFile = (entry: string) => {
    if (kind === 'save') return setName(entry);
    setSelected((s) => (shown.multiple ? (s.includes(entry) ? s.filter((x) => x !== entry) : [...s, entry]) : [entry]));
  };

  // A folder is picked only as the chooser shows it chosen: a path typed into the field is
  // listed first, and when the host refuses it, its reason stays on screen and nothing is picked.
  const pickFolder = async (current: FolderListing) => {
    const typed = pathText.trim();
    let folder = current.path;
    if (typed !== current.path) {
      try {
        const next = await listFolder(typed);
        setListing(next);
        setPathText(next.path);
        setSelected([]);
        folder = next.path;
      } catch (err) {
        setError(errorMessageText(err));
        return;
      }
    }
    setError(null);
    await answer(shown.multiple ? [folder] : folder);
  };

  const accept = () => {
    if (!listing) return;
    if (pickFolders) return void pickFolder(listing);
    if (kind === 'open') {
      const paths = selected.map((n) => joinPath(listing.path, n));
      if (paths.length > 0) void answer(shown.multiple ? paths : paths[0]);
      return;
    }
    const chosen = name.trim();
    if (!chosen || chosen.includes('/')) return setError('Give the file a name without a folder in it.');
    if (listing.entries.some((e) => !e.folder && e.name === chosen)) return setReplacing(chosen);
    void answer(joinPath(listing.path, chosen));
  };

  const acceptLabel = kind === 'save' ? 'Save' : pickFolders ? 'Select' : 'Open';
  const acceptDisabled = !listing || (kind === 'open' && !pickFolders && selected.length === 0) || (kind === 'save' && !name.trim());

  // Escape takes back the replace question first, as its own Cancel does, then the chooser.
  const close = () => {
    if (replacing) setReplacing(null);
    else cancel();
  };

  return (
    <ModalFrame
      layer="layer-327"
      className="page-dialog-overlay"
      panelClassName="page-dialog page-chooser"
      labelledBy="page-chooser-title"
      initialFocus={first}
      onClose={close}
    >
      <h2 id="page-chooser-title" className="page-dialog-title">
        {chooserTitle(kind, shown.title, shown.directory === true)}
      </h2>
      {kind === 'save' ? (
        <label className="page-chooser-field">
          Name
          <input ref={first} className="qv-input" value={name} onChange={(e) => setName(e.target.value)} />
        </label>
      ) : null}
      <div className="page-chooser-path">
        <button
          type="button"
          className="qv-button icon-button"
          aria-label="Up one folder"
          title="Up one folder"
          disabled={!listing?.parent}
          onClick={() => listing?.parent && void load(listing.parent)}
        >
          <ArrowUp className="button-icon" aria-hidden="true" />
        </button>
        <input
          ref={kind === 'save' ? undefined : first}
          className="qv-input"
          aria-label="Folder"
          value={pathText}
          onChange={(e) => setPathText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== 'Enter') return;
            e.preventDefault();
            void load(pathText.trim());
          }}
        />
      </div>
      <ChooserEntries
        entries={entries}
        listed={listing !== null}
        isPressed={(e) => (e.folder ? undefined : selected.includes(e.name) || (kind === 'save' && name === e.name))}
        onClick={(e) => (e.folder ? void load(joinPath(listing!.path, e.name)) : pickFile(e.name))}
        onDoubleClick={(e) => !e.folder && kind === 'open' && void answer(joinPath(listing!.path, e.name))}
      />
      {filters.length > 0 && !pickFolders ? (
        <label className="page-chooser-field">
          Show
          <select className="qv-select" value={filterAt} onChange={(e) => setFilterAt(Number(e.target.value))}>
            {filters.map((f, i) => (
              <option key={f.name} value={i}>
                {f.name}
              </option>
            ))}
          </select>
        </label>
      ) : null}
      {error ? (
        <p className="qv-alert qv-alert-danger" role="alert">
          {error}
        </p>
      ) : null}
      <ChooserButtons
        replacing={replacing}
        onReplace={() => void answer(joinPath(listing!.path, replacing!))}
        onKeep={() => setReplacing(null)}
        acceptLabel={acceptLabel}
        acceptDisabled={acceptDisabled}
        onAccept={accept}
        onCancel={cancel}
      />
    </ModalFrame>
  );
}
