// A file or folder chooser of the loopback host, shown in its page where the desktop window
// has its native chooser. It lists what the host lets it list (the folders the page's files
// are scoped to), and the host checks the picked path again before the caller hears it.
import { useCallback, useEffect, useRef, useState } from 'react';
import { ArrowUp, File, Folder } from 'lucide-react';
import { errorMessageText } from '../errorText';
import { ModalFrame } from '../ModalFrame';
import { listFolder, type ChooserShown, type DialogAnswer, type FolderListing } from './hostDialogs';
import { chooserTitle, joinPath, overwriteQuestion, shownEntries, startOf, type ChooserKind } from './chooserModel';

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

  const accept = () => {
    if (!listing) return;
    if (pickFolders) return void answer(shown.multiple ? [listing.path] : listing.path);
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
      <ul className="page-chooser-list qv-scrollbar" aria-label="Folder contents">
        {entries.length === 0 && listing ? <li className="qv-muted page-chooser-empty">Nothing to choose here.</li> : null}
        {entries.map((e) => (
          <li key={e.name}>
            <button
              type="button"
              className="page-chooser-entry"
              aria-pressed={e.folder ? undefined : selected.includes(e.name) || (kind === 'save' && name === e.name)}
              onClick={() => (e.folder ? void load(joinPath(listing!.path, e.name)) : pickFile(e.name))}
              onDoubleClick={() => !e.folder && kind === 'open' && void answer(joinPath(listing!.path, e.name))}
            >
              {e.folder ? <Folder className="button-icon" aria-hidden="true" /> : <File className="button-icon" aria-hidden="true" />}
              <span>{e.name}</span>
            </button>
          </li>
        ))}
      </ul>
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
      {replacing ? (
        <div className="page-chooser-replace" role="alert">
          <p>{overwriteQuestion(replacing)}</p>
          <div className="page-dialog-buttons">
            <button type="button" className="qv-button qv-button-primary" onClick={() => void answer(joinPath(listing!.path, replacing))}>
              Replace
            </button>
            <button type="button" className="qv-button" onClick={() => setReplacing(null)}>
              Cancel
            </button>
          </div>
        </div>
      ) : (
        <div className="page-dialog-buttons">
          <button type="button" className="qv-button qv-button-primary" disabled={acceptDisabled} onClick={accept}>
            {acceptLabel}
          </button>
          <button type="button" className="qv-button" onClick={cancel}>
            Cancel
          </button>
        </div>
      )}
    </ModalFrame>
  );
}
