// "File details": type, topic, tags and date of an existing note, written into its front matter
// by the back end (which also moves the note when its title or category folder changes).
import { useCallback, useEffect, useState } from 'react';
import type { VaultTaxonomyCategory } from '../../catalogues/types';
import { invoke } from '../../shell/ipc';
import { splitFrontMatter } from '../noteHelpers';
import { errorMessageText } from '../noteIntake';
import { useVaultIntakeDialog } from '../VaultIntakeDialogProvider';
import { FormModal } from './FormModal';
import { NoteDetailsFieldset } from './NoteDetailsFieldset';
import {
  TITLE_REQUIRED_FOR_DETAILS,
  detailsFieldsProblem,
  detailsFromNote,
  frontMatterJson,
  type NoteDetailsFields,
} from './noteDetailsForm';
import type { SavedNote } from './savedNote';

export interface NoteDetailsDialogProps {
  open: boolean;
  onClose(): void;
  vaultRoot: string;
  relativePath: string;
  markdownContent: string;
  onApplied(relativePath: string, touchedPaths: string[]): void;
  vaultTaxonomy: VaultTaxonomyCategory[];
  /**
   * The editor's text holds edits not yet saved. They are written with the details, so their body
   * passes the same intake check as an editor save first.
   */
  unsavedEdits?: boolean;
}

const TEXTS = {
  categoryHelp:
    'Topic name (same list as when saving a new classified note). If chosen, the file is placed inside that category folder automatically.',
  masterNote: (
    <>
      Making this file a <strong>master</strong> sets it as the current one for that category. Any other current master in the same
      category is marked older automatically, and this file gets the next version number.
    </>
  ),
  tagsPlaceholder: 'brand, prompts, …',
  previewLabel: 'Preview of the info block',
  masterVersionText: '(assigned when you save)',
};

export function NoteDetailsDialog({
  open,
  onClose,
  vaultRoot,
  relativePath,
  markdownContent,
  onApplied,
  vaultTaxonomy,
  unsavedEdits = false,
}: NoteDetailsDialogProps) {
  const { ensureBodySaveAllowed } = useVaultIntakeDialog();
  const [fields, setFields] = useState<NoteDetailsFields>(() => detailsFromNote(markdownContent).fields);
  const [startCategory, setStartCategory] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!open) return;
    const filled = detailsFromNote(markdownContent);
    setFields(filled.fields);
    setStartCategory(filled.startCategory);
    setError(null);
    setSaving(false);
  }, [open, markdownContent]);

  const change = useCallback((patch: Partial<NoteDetailsFields>) => setFields((f) => ({ ...f, ...patch })), []);

  const save = async () => {
    setError(null);
    const problem = detailsFieldsProblem(fields, TITLE_REQUIRED_FOR_DETAILS);
    if (problem) {
      setError(problem);
      return;
    }
    if (unsavedEdits && !(await ensureBodySaveAllowed(splitFrontMatter(markdownContent).body))) return;
    const json = frontMatterJson(fields, { clearedCategory: startCategory !== '' });
    setSaving(true);
    try {
      const saved = await invoke<SavedNote>('apply_vault_note_details', {
        vaultRoot,
        relativePath,
        fullContent: markdownContent,
        frontMatterJson: json,
      });
      onApplied(saved.relativePath, saved.touchedPaths);
      onClose();
    } catch (e) {
      setError(errorMessageText(e));
    } finally {
      setSaving(false);
    }
  };

  if (!open) return null;
  return (
    <FormModal
      titleId="note-details-title"
      title="File details"
      onClose={onClose}
      footer={
        <>
          <button type="button" className="qv-button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="qv-button qv-button-primary" disabled={saving} onClick={() => void save()}>
            {saving ? 'Saving…' : 'Save file details'}
          </button>
        </>
      }
    >
      <p>
        Tell Quillstack about <strong>this file</strong> — type, topic, tags, and date. We add a small <strong>info block</strong> at the
        top (you don’t edit raw code here). Your writing in the editor stays as-is below it. The file name follows the title, and
        choosing a category places it in that category folder.
      </p>
      {error ? (
        <p className="qv-form-error" role="alert">
          {error}
        </p>
      ) : null}
      <label className="qv-form-field">
        <span>Title</span>
        <input
          className="qv-input"
          value={fields.title}
          placeholder="Shown in lists and search later"
          onChange={(e) => change({ title: e.target.value })}
        />
      </label>
      <NoteDetailsFieldset idPrefix="note-details" fields={fields} onChange={change} vaultTaxonomy={vaultTaxonomy} texts={TEXTS} />
    </FormModal>
  );
}
