// The vault's prompt templates as drafts: filter, add, duplicate, move, remove, save the whole
// list, and carry it to and from a JSON file.
import { useRef, useState } from 'react';
import { ArrowDown, ArrowUp, Copy, Download, Plus, Save, Trash2, Upload } from 'lucide-react';
import {
  duplicateTemplateLabel,
  newDraftKey,
  newTemplateStableKey,
  parseTemplateImport,
  templateImportToast,
  templateMatchesFilter,
  templateRowsFrom,
  templateRowsToPayload,
  templatesExportFileName,
  templatesExportText,
  type TemplateDraftRow,
} from './catalogueEditing';
import { sortCatalogueRows } from './builtInTaxonomy';
import { DraftRowHead } from './DraftRowHead';
import { exportTemplatesToFile } from './templatesExportFile';
import { useDraftList, type ListCall } from './useDraftList';
import type { VaultPromptTemplate, VaultTaxonomyCategory } from './catalogueTypes';
import { isDesktopShell } from '../shell/platform';
import { confirmInPage } from '../shell/pageDialogs';
import { errorMessageText } from '../shell/errorText';
import type { ShowToast } from '../shell/toastTone';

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

function offerDownload(text: string, fileName: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: 'application/json;charset=utf-8' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = fileName;
  document.body.appendChild(a);
  a.click();
  a.remove();
  window.setTimeout(() => URL.revokeObjectURL(url), 0);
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

  const exportRows = async () => {
    const now = new Date();
    const text = templatesExportText(rows, now);
    const fileName = templatesExportFileName(now);
    list.setError(null);
    try {
      if (isDesktopShell()) {
        const path = await exportTemplatesToFile(fileName, text, call);
        if (path === null) return;
        onToast(`Exported ${rows.length} template(s) to ${path}.`, 'success');
      } else {
        offerDownload(text, fileName);
        onToast(`Exported ${rows.length} template(s).`, 'success');
      }
    } catch (err) {
      list.setError(errorMessageText(err));
    }
  };

  const importFile = async (file: File) => {
    list.setError(null);
    try {
      const result = parseTemplateImport(await file.text());
      if (result.rows.length === 0) {
        list.setError('Import file did not contain valid templates.');
        return;
      }
      const replace = await confirmInPage('Replace current template draft list with imported templates?\n\nPress Cancel to append instead.');
      setRows((prev) => (replace ? result.rows : [...prev, ...result.rows]));
      list.setUnsaved(new Set(result.rows.map((r) => r.draftKey)));
      list.setExpandedKey(result.rows[0].draftKey);
      onToast(templateImportToast(result, replace), 'success');
    } catch (err) {
      list.setError(errorMessageText(err));
    }
  };

  const field = (row: TemplateDraftRow, key: keyof TemplateDraftRow) => ({
    value: row[key],
    onChange: (e: { target: { value: string } }) => list.updateRow(row.draftKey, { [key]: e.target.value } as Partial<TemplateDraftRow>),
  });

  return (
    <div className="catalogue-editor">
      <p className="qv-muted">
        Reusable compile defaults for role, question, and optional output instructions. Edit a row, then click{' '}
        <strong>Save</strong> on that template to write changes to the vault.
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
                  { name: 'Move template up', icon: <ArrowUp size={16} aria-hidden="true" />, disabled: busy || index === 0, onClick: () => list.moveRowAt(index, index - 1, 'Template order saved.') },
                  { name: 'Move template down', icon: <ArrowDown size={16} aria-hidden="true" />, disabled: busy || index === rows.length - 1, onClick: () => list.moveRowAt(index, index + 1, 'Template order saved.') },
                  { name: 'Duplicate this template', icon: <Copy size={16} aria-hidden="true" />, disabled: busy, onClick: () => duplicate(index) },
                  { name: 'Remove this template', icon: <Trash2 size={16} aria-hidden="true" />, disabled: busy, onClick: () => void remove(row) },
                ]}
              />
              {expanded ? (
                <div className="catalogue-row-body">
                  <label className="catalogue-field">
                    <span>Template name</span>
                    <input className="qv-input" placeholder="e.g. SEO blog post brief" {...field(row, 'label')} />
                  </label>
                  <label className="catalogue-field">
                    <span>Role category</span>
                    <select className="qv-select" {...field(row, 'roleCategoryLabel')}>
                      <option value="">None</option>
                      {categoryLabels.map((label) => (
                        <option key={label} value={label}>
                          {label}
                        </option>
                      ))}
                    </select>
                  </label>
                  <label className="catalogue-field">
                    <span>
                      Template role override <span className="qv-muted">(optional)</span>
                    </span>
                    <textarea className="qv-textarea" placeholder="If set, this role replaces category role when compiling." {...field(row, 'templateRolePrompt')} />
                  </label>
                  <label className="catalogue-field">
                    <span>
                      Group tags <span className="qv-muted">(comma-separated)</span>
                    </span>
                    <input className="qv-input" placeholder="seo, technical, blog" {...field(row, 'templateTagsCsv')} />
                  </label>
                  <label className="catalogue-field">
                    <span>Default question/task</span>
                    <textarea className="qv-textarea" placeholder="What should the model do with selected notes?" {...field(row, 'leadQuestion')} />
                  </label>
                  <label className="catalogue-field">
                    <span>
                      Output format <span className="qv-muted">(optional)</span>
                    </span>
                    <textarea className="qv-textarea" spellCheck placeholder="e.g. Respond in Markdown with headings and bullet lists." {...field(row, 'outputInstruction')} />
                    <small className="qv-muted">Optional instruction appended when this template is applied. Often the task above is enough.</small>
                  </label>
                  <button type="button" className="qv-button qv-button-primary" disabled={!dirty || busy} onClick={() => list.saveRow(row, 'Template name is required.')}>
                    <Save size={16} aria-hidden="true" /> {writingKey === row.draftKey ? 'Saving…' : 'Save template'}
                  </button>
                </div>
              ) : null}
            </li>
          );
        })}
      </ul>
    </div>
  );
}
