// The vault's prompt templates as drafts: filter, add, duplicate, move, remove, save the whole
// list, and carry it to and from a JSON file.
import { useRef, useState } from 'react';
import { Copy, Download, Plus, Trash2, Upload } from 'lucide-react';
import {
  duplicateTemplateLabel,
  newDraftKey,
  newTemplateStableKey,
  templateMatchesFilter,
  templateRowsFrom,
  templateRowsToPayload,
  type TemplateDraftRow,
} from '../editing/catalogueEditing';
import { sortCatalogueRows } from '../categories/builtInTaxonomy';
import { DraftRowHead, moveRowActions } from '../editing/DraftRowHead';
import { templateFileActions } from './templateFiles';
import { TemplateRowFields } from './TemplateRowFields';
import { useDraftList, type ListCall } from '../editing/useDraftList';
import type { VaultPromptTemplate, VaultTaxonomyCategory } from '../catalogueTypes';
import { confirmInPage } from '../../shell/dialogs/pageDialogs';
import type { ShowToast } from '../../shell/toastTone';

export interface PromptTemplatesEditorProps {
  libraryFolderPath: string;
  templates: VaultPromptTemplate[];
  taxonomy: VaultTaxonomyCategory[];
  onReload(): Promise<void>;
  onToast: ShowToast;
  loadError?: string | null;
  call?: ListCall;
}

const shownLabel = (row: TemplateDraftRow) => row.label.trim() || 'Untitled template';

function emptyTemplateRow(): TemplateDraftRow {
  return {
    draftKey: newDraftKey(),
    stableKey: newTemplateStableKey(),
    label: '',
    roleCategoryLabel: '',
    templateRolePrompt: '',
    templateTagsCsv: '',
    leadQuestion: '',
    outputInstruction: '',
  };
}

export function PromptTemplatesEditor({ libraryFolderPath, templates, taxonomy, onReload, onToast, loadError, call }: PromptTemplatesEditorProps) {
  const list = useDraftList({
    source: templates,
    rowsFrom: templateRowsFrom,
    vaultRoot: libraryFolderPath,
    replaceCommand: 'replace_vault_prompt_templates',
    payload: templateRowsToPayload,
    onReload,
    onToast,
    loadError,
    call,
    saveAllTexts: { missingName: 'Template name is required.', saved: 'Templates saved.' },
  });
  const { rows, setRows, unsaved, writingKey, expandedKey } = list;
  const [filter, setFilter] = useState('');
  const fileRef = useRef<HTMLInputElement>(null);
  const busy = writingKey !== null;
  const categoryLabels = sortCatalogueRows(taxonomy).map((c) => c.label);
  const shown = rows.filter((r) => templateMatchesFilter(r, filter));

  const add = () => {
    const row = emptyTemplateRow();
    setRows((prev) => [row, ...prev]);
    list.markUnsaved([row.draftKey]);
    list.setExpandedKey(row.draftKey);
    onToast('Template added — fill in the fields and click Save.');
  };

  const duplicate = (index: number) => {
    const source = rows[index];
    const copy: TemplateDraftRow = { ...source, draftKey: newDraftKey(), stableKey: newTemplateStableKey(), label: duplicateTemplateLabel(source.label, rows) };
    setRows((prev) => [...prev.slice(0, index + 1), copy, ...prev.slice(index + 1)]);
    list.markUnsaved([copy.draftKey]);
    list.setExpandedKey(copy.draftKey);
    onToast('Template duplicated — click Save on the new row when ready.');
  };

  const remove = async (row: TemplateDraftRow) => {
    if (!(await confirmInPage(`Remove template "${shownLabel(row)}" from your vault?`))) return;
    const next = rows.filter((r) => r.draftKey !== row.draftKey);
    if (next.length === 0) {
      list.setError('At least one prompt template is required.');
      return;
    }
    setRows(next);
    void list.writeList(next, row.draftKey, `"${shownLabel(row)}" removed.`);
  };

  const { exportRows, importFile } = templateFileActions({ rows, setRows, list, onToast, call });

  return (
    <div className="catalogue-editor">
      <p className="qv-muted">
        Reusable compile defaults for role, question, and optional output instructions. Edit a row, then click <strong>Save</strong> on that template to write
        changes to the vault.
      </p>
      <div className="catalogue-toolbar">
        <button type="button" className="qv-button qv-button-primary" onClick={add}>
          <Plus size={16} aria-hidden="true" /> Add new template
        </button>
        <button type="button" className="qv-button" onClick={() => fileRef.current?.click()}>
          <Upload size={16} aria-hidden="true" /> Import JSON
        </button>
        <button type="button" className="qv-button" onClick={() => void exportRows()}>
          <Download size={16} aria-hidden="true" /> Export JSON
        </button>
        <input
          className="qv-input"
          placeholder="Filter by name or tag..."
          aria-label="Filter templates"
          value={filter}
          onChange={(e) => setFilter(e.target.value)}
        />
        <input
          ref={fileRef}
          type="file"
          hidden
          accept=".json,application/json"
          data-testid="template-import-input"
          onChange={(e) => {
            const input = e.currentTarget;
            const file = input.files?.[0];
            if (file) void importFile(file).finally(() => (input.value = ''));
          }}
        />
      </div>
      <p className="qv-muted">Tip: filter matches template name, group tags, role text, question, and output instructions.</p>
      {list.error ? (
        <p className="qv-error-text" role="alert">
          {list.error}
        </p>
      ) : null}
      <ul className="catalogue-rows" aria-label="Prompt templates">
        {shown.length === 0 && rows.length > 0 ? <li className="qv-muted">No templates match this filter.</li> : null}
        {shown.map((row) => {
          const index = rows.indexOf(row);
          const expanded = expandedKey === row.draftKey;
          const dirty = unsaved.has(row.draftKey);
          return (
            <li key={row.draftKey} className="catalogue-row" data-testid="template-row">
              <DraftRowHead
                label={shownLabel(row)}
                expanded={expanded}
                dirty={dirty}
                onToggle={() => list.toggleExpanded(row.draftKey)}
                actions={[
                  ...moveRowActions('template', index, rows.length, busy, list.moveRowAt),
                  { name: 'Duplicate this template', icon: <Copy size={16} aria-hidden="true" />, disabled: busy, onClick: () => duplicate(index) },
                  { name: 'Remove this template', icon: <Trash2 size={16} aria-hidden="true" />, disabled: busy, onClick: () => void remove(row) },
                ]}
              />
              {expanded ? (
                <TemplateRowFields
                  row={row}
                  categoryLabels={categoryLabels}
                  onChange={(patch) => list.updateRow(row.draftKey, patch)}
                  canSave={dirty && !busy}
                  saving={writingKey === row.draftKey}
                  onSave={() => list.saveRow(row, 'Template name is required.')}
                />
              ) : null}
            </li>
          );
        })}
      </ul>
    </div>
  );
}
