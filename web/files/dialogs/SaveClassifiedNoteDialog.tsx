// "Save classified note" (also "Save compiled prompt"): a new note with its details, filed by the
// back end in its category folder or the selected one. Title and file name follow the body's
// first heading until the user types them.
import { useCallback, useEffect, useRef, useState, type ClipboardEvent } from 'react';
import type { VaultTaxonomyCategory } from '../../catalogues/catalogueTypes';
import { saveClassifiedNote } from '../vault/noteCommands';
import { fileFrontMatterJson, fileFrontMatterPreview, type FileFrontMatter } from './fileFrontMatter';
import { markdownForPaste } from '../editor/pasteAsMarkdown';
import { useVaultIntakeDialog } from '../intake/VaultIntakeDialogProvider';
import { FormModal } from './FormModal';
import { useSavingCall } from './useSavingCall';
import { NoteDetailsFieldset } from './NoteDetailsFieldset';
import {
  TITLE_REQUIRED_FOR_SAVE,
  classifiedFileStem,
  detailsFieldsProblem,
  frontMatterJson,
  startClassifiedForm,
  withBody,
  withTypedFileName,
  withTypedTitle,
  type ClassifiedForm,
  type NoteDetailsFields,
} from './noteDetailsForm';

export interface SaveClassifiedNoteDialogProps {
  open: boolean;
  onClose(): void;
  vaultRoot: string;
  defaultParentRelative: string;
  initialBody?: string;
  variant?: 'default' | 'compiled-prompt';
  initialDocType?: string;
  initialTitle?: string;
  initialCategory?: string;
  initialTagsComma?: string;
  initialDate?: string;
  /** An imported file's own front matter: the note keeps its keys, values and order. */
  fileFrontMatter?: FileFrontMatter;
  prefillNotice?: string;
  formSessionKey?: number;
  onSaved(relativePath: string, touchedPaths: string[]): void;
  vaultTaxonomy: VaultTaxonomyCategory[];
}

const TEXTS = {
  categoryHelp:
    'With a category, the note is saved in a top-level folder with that name at the vault root (not inside the folder you have selected in the list). Without a category, it is saved in the selected folder. The category folder is created automatically if needed.',
  masterNote: (
    <>
      Masters get an auto <strong>version</strong> and <strong>status: current</strong>. Any previous current master in the same category is marked{' '}
      <strong>superseded</strong>.
    </>
  ),
  tagsPlaceholder: 'recruiting, prompt, …',
  previewLabel: 'YAML preview',
  masterVersionText: '(assigned on save)',
};

export function SaveClassifiedNoteDialog({
  open,
  onClose,
  vaultRoot,
  defaultParentRelative,
  initialBody = '',
  variant = 'default',
  initialDocType,
  initialTitle,
  initialCategory,
  initialTagsComma,
  initialDate,
  fileFrontMatter,
  prefillNotice,
  formSessionKey = 0,
  onSaved,
  vaultTaxonomy,
}: SaveClassifiedNoteDialogProps) {
  const { ensureBodySaveAllowed } = useVaultIntakeDialog();
  const [form, setForm] = useState<ClassifiedForm>(() => startClassifiedForm({ initialBody }));
  // The fields as the form started: what the user left as it was keeps the file's own value.
  const [startForm, setStartForm] = useState<ClassifiedForm>(form);
  const { error, setError, saving, reset, run } = useSavingCall();
  const bodyRef = useRef<HTMLTextAreaElement>(null);

  useEffect(() => {
    if (!open) return;
    const start = startClassifiedForm({ initialBody, initialDocType, initialTitle, initialCategory, initialTagsComma, initialDate });
    setForm(start);
    setStartForm(start);
    reset();
    const frame = requestAnimationFrame(() => bodyRef.current?.focus());
    return () => cancelAnimationFrame(frame);
  }, [open, initialBody, initialDocType, initialTitle, initialCategory, initialTagsComma, initialDate, formSessionKey, reset]);

  const change = useCallback((patch: Partial<NoteDetailsFields>) => setForm((f) => ({ ...f, ...patch })), []);
  const setBody = useCallback((body: string) => setForm((f) => withBody(f, body)), []);

  // Copied web content lands in the body as Markdown, as it does in the note editor.
  const pasteIntoBody = (e: ClipboardEvent<HTMLTextAreaElement>) => {
    const markdown = markdownForPaste(e.clipboardData.getData('text/html'), e.clipboardData.getData('text/plain'));
    if (markdown === null) return;
    e.preventDefault();
    const area = e.currentTarget;
    const text = area.value;
    setBody(text.slice(0, area.selectionStart) + markdown + text.slice(area.selectionEnd));
  };

  const save = async () => {
    setError(null);
    const problem = detailsFieldsProblem(form, TITLE_REQUIRED_FOR_SAVE);
    if (problem) {
      setError(problem);
      return;
    }
    const fileStem = classifiedFileStem(form);
    if (!(await ensureBodySaveAllowed(form.body))) return;
    const fields = fileFrontMatter ? fileFrontMatterJson(fileFrontMatter, startForm, form) : frontMatterJson(form);
    const args = { vaultRoot, parentRelative: defaultParentRelative, fileStem, body: form.body, frontMatterJson: fields };
    await run(
      // A file's own front matter is written in the file's key order, the added keys after it.
      () => saveClassifiedNote(fileFrontMatter ? { ...args, keepKeyOrder: true } : args),
      (saved) => {
        onSaved(saved.relativePath, saved.touchedPaths);
        onClose();
      },
    );
  };

  if (!open) return null;
  const compiled = variant === 'compiled-prompt';
  return (
    <FormModal
      layer="layer-300"
      titleId="save-classified-title"
      title={compiled ? 'Save compiled prompt' : 'Save classified note'}
      onClose={onClose}
      wide
      error={error}
      saveLabel="Save file"
      saving={saving}
      onSave={() => void save()}
    >
      {prefillNotice ? <p className="qv-form-warning">{prefillNotice}</p> : null}
      {compiled ? (
        <p>
          Text below matches what you pasted to the clipboard. Set <strong>title</strong>, <strong>category</strong>, and file name — then{' '}
          <strong>Save file</strong>.
        </p>
      ) : (
        <p>
          Paste into <strong>Markdown body</strong> first: <strong>Title</strong> and <strong>file name</strong> pick up the first <code>#</code> heading until
          you change them.
        </p>
      )}
      <label className="qv-form-field">
        <span>Markdown body</span>
        <textarea
          ref={bodyRef}
          className="qv-textarea qv-form-body-field"
          spellCheck={false}
          value={form.body}
          placeholder={'# My note title\n\nPaste or write your content here…'}
          onChange={(e) => setBody(e.target.value)}
          onPaste={pasteIntoBody}
        />
      </label>
      <div className="qv-form-row">
        <label className="qv-form-field">
          <span>Title</span>
          <input className="qv-input" value={form.title} onChange={(e) => setForm((f) => withTypedTitle(f, e.target.value))} />
        </label>
        <label className="qv-form-field">
          <span>File name (no .md)</span>
          <input className="qv-input" value={form.fileName} onChange={(e) => setForm((f) => withTypedFileName(f, e.target.value))} />
        </label>
      </div>
      <NoteDetailsFieldset
        idPrefix="save-classified"
        fields={form}
        onChange={change}
        vaultTaxonomy={vaultTaxonomy}
        texts={TEXTS}
        preview={fileFrontMatter ? (fields, masterVersionText) => fileFrontMatterPreview(fileFrontMatter, startForm, fields, masterVersionText) : undefined}
      />
    </FormModal>
  );
}
