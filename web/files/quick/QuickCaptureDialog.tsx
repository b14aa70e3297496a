// Drops a note into the vault's top level from anywhere: a title, some text, "Save capture".
// The dialog stays mounted, so what was typed survives closing it until a save succeeds.
import { useState, type ClipboardEvent } from 'react';
import { X } from 'lucide-react';
import { ModalFrame } from '../../shell/dialogs/ModalFrame';
import { createNote, deleteEntry, writeNote } from '../vault/noteCommands';
import { noteWriteFailureText } from '../vault/writeRefusal';
import { indexNoteEmbedding } from '../embeddings/embeddingClient';
import { createUnderFreeStem } from '../intake/freeFileName';
import { errorMessageText } from '../../shell/errorText';
import { markdownForPaste } from '../editor/pasteAsMarkdown';
import { quickCaptureBody, quickCaptureNoteText, quickCaptureSlug } from './quickCapture';
import { useVaultIntakeDialog } from '../intake/VaultIntakeDialogProvider';
import '../files.css';

export interface QuickCaptureDialogProps {
  open: boolean;
  vaultRoot: string | null;
  onClose(): void;
  onSaved(message: string): void;
}

export function QuickCaptureDialog({ open, vaultRoot, onClose, onSaved }: QuickCaptureDialogProps) {
  const { ensureBodySaveAllowed } = useVaultIntakeDialog();
  const [title, setTitle] = useState('');
  const [content, setContent] = useState('');
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const save = async () => {
    if (!vaultRoot) {
      setError('Choose a vault folder first.');
      return;
    }
    const trimmedTitle = title.trim();
    if (!trimmedTitle) {
      setError('Add a title first.');
      return;
    }
    const body = quickCaptureBody(trimmedTitle, content);
    if (!(await ensureBodySaveAllowed(body))) return;
    setSaving(true);
    setError(null);
    // What a refused write names: the note as first tried, then the note made.
    let attempt: { action: 'create' | 'save'; path: string } = { action: 'create', path: `${quickCaptureSlug(trimmedTitle)}.md` };
    try {
      const path = await createUnderFreeStem(quickCaptureSlug(trimmedTitle), (stem) => createNote(vaultRoot, '', `${stem}.md`));
      attempt = { action: 'save', path };
      const text = quickCaptureNoteText(body);
      try {
        await writeNote(vaultRoot, path, text);
      } catch (writeError) {
        // The note was made but holds nothing of the capture: take it away again, so that the
        // same title can be saved once the cause is gone.
        await deleteEntry(vaultRoot, path).catch(() => undefined);
        throw writeError;
      }
      void indexNoteEmbedding(vaultRoot, path, text).catch(() => undefined);
      onSaved(`Quick capture saved: ${path}`);
      setTitle('');
      setContent('');
      onClose();
    } catch (e) {
      setError(noteWriteFailureText(errorMessageText(e), attempt.action, vaultRoot, attempt.path));
    } finally {
      setSaving(false);
    }
  };

  // Copied web content arrives as Markdown, as it does in the editor.
  const onPaste = (e: ClipboardEvent<HTMLTextAreaElement>) => {
    const markdown = markdownForPaste(e.clipboardData.getData('text/html'), e.clipboardData.getData('text/plain'));
    if (markdown === null) return;
    e.preventDefault();
    const area = e.currentTarget;
    const next = area.value.slice(0, area.selectionStart) + markdown + area.value.slice(area.selectionEnd);
    setContent(next);
  };

  if (!open) return null;
  return (
    <ModalFrame layer="layer-318" panelClassName="quick-capture-modal" labelledBy="quick-capture-title" backdropLabel="Close quick capture" onClose={onClose}>
      <header className="quick-capture-header">
        <h2 id="quick-capture-title" className="quick-capture-title">
          Quick capture
        </h2>
        <button type="button" className="qv-button qv-button-ghost icon-button" aria-label="Close" onClick={onClose}>
          <X size={18} aria-hidden="true" />
        </button>
      </header>
      <input
        className="qv-input quick-capture-input"
        placeholder="Title"
        aria-label="Title"
        autoFocus
        value={title}
        onChange={(e) => setTitle(e.target.value)}
      />
      <textarea
        className="qv-input quick-capture-content"
        placeholder="Paste or type memory content…"
        aria-label="Content"
        rows={10}
        value={content}
        onChange={(e) => setContent(e.target.value)}
        onPaste={onPaste}
      />
      {error ? (
        <p role="alert" className="quick-capture-error">
          {error}
        </p>
      ) : null}
      <div className="quick-capture-actions">
        <button type="button" className="qv-button" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="qv-button qv-button-primary" disabled={saving} onClick={() => void save()}>
          {saving ? 'Saving…' : 'Save capture'}
        </button>
      </div>
    </ModalFrame>
  );
}
