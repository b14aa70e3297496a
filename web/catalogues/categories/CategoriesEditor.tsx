// The vault's categories with their suggested tags, edited as drafts and written as a whole list.
import { useEffect, useRef, useState } from 'react';
import { Plus, Save, Trash2 } from 'lucide-react';
import { AddCategoryDialog } from './AddCategoryDialog';
import { categoryRowsFrom, categoryRowsToPayload, newDraftKey, type CategoryDraftRow } from '../editing/catalogueEditing';
import { DraftRowHead, moveRowActions } from '../editing/DraftRowHead';
import { useDraftList, type ListCall } from '../editing/useDraftList';
import type { VaultTaxonomyCategory } from '../catalogueTypes';
import { confirmInPage } from '../../shell/dialogs/pageDialogs';
import type { ShowToast } from '../../shell/toastTone';

export interface CategoriesEditorProps {
  libraryFolderPath: string;
  taxonomy: VaultTaxonomyCategory[];
  onReload(): Promise<void>;
  onToast: ShowToast;
  loadError?: string | null;
  call?: ListCall;
}

const HIGHLIGHT_MS = 2400;

const shownLabel = (row: CategoryDraftRow) => row.label.trim() || 'Untitled category';

export function CategoriesEditor({ libraryFolderPath, taxonomy, onReload, onToast, loadError, call }: CategoriesEditorProps) {
  const list = useDraftList({
    source: taxonomy,
    rowsFrom: categoryRowsFrom,
    vaultRoot: libraryFolderPath,
    replaceCommand: 'replace_vault_taxonomy',
    payload: categoryRowsToPayload,
    onReload,
    onToast,
    loadError,
    call,
    saveAllTexts: { missingName: 'Category name is required.', saved: 'Categories saved.' },
  });
  const { rows, setRows, unsaved, writingKey, expandedKey } = list;
  const [adding, setAdding] = useState(false);
  const [highlightKey, setHighlightKey] = useState<string | null>(null);
  const listRef = useRef<HTMLUListElement>(null);

  useEffect(() => {
    if (!highlightKey) return;
    const t = window.setTimeout(() => setHighlightKey(null), HIGHLIGHT_MS);
    return () => window.clearTimeout(t);
  }, [highlightKey]);

  const busy = writingKey !== null;

  const addRow = (label: string, tagsCsv: string) => {
    const row: CategoryDraftRow = { draftKey: newDraftKey(), label, tagsCsv, rolePrompt: '' };
    setRows((prev) => [row, ...prev]);
    list.markUnsaved([row.draftKey]);
    list.setExpandedKey(row.draftKey);
    setHighlightKey(row.draftKey);
    listRef.current?.scrollTo?.({ top: 0, behavior: 'smooth' });
    onToast('Category added — expand the row and click Save.');
  };

  const remove = async (row: CategoryDraftRow) => {
    if (rows.length <= 1) return;
    if (!(await confirmInPage(`Remove "${shownLabel(row)}" from your vault?`))) return;
    const next = rows.filter((r) => r.draftKey !== row.draftKey);
    setRows(next);
    void list.writeList(next, row.draftKey, `"${shownLabel(row)}" removed.`);
  };

  return (
    <div className="catalogue-editor">
      <p className="qv-muted">
        Category labels and tag suggestions for Save / Note details. Edit a row, then click <strong>Save</strong> on that category to write changes to the
        vault. Roles live in prompt templates.
      </p>
      <div className="catalogue-toolbar">
        <button type="button" className="qv-button qv-button-primary" onClick={() => setAdding(true)}>
          <Plus size={16} aria-hidden="true" /> Add new category
        </button>
      </div>
      {list.error ? (
        <p className="qv-error-text" role="alert">
          {list.error}
        </p>
      ) : null}
      <ul className="catalogue-rows" ref={listRef} aria-label="Categories">
        {rows.map((row, index) => {
          const expanded = expandedKey === row.draftKey;
          const dirty = unsaved.has(row.draftKey);
          return (
            <li key={row.draftKey} className={`catalogue-row${highlightKey === row.draftKey ? ' catalogue-row-highlight' : ''}`} data-testid="category-row">
              <DraftRowHead
                label={shownLabel(row)}
                expanded={expanded}
                dirty={dirty}
                onToggle={() => list.toggleExpanded(row.draftKey)}
                actions={[
                  ...moveRowActions('category', index, rows.length, busy, list.moveRowAt),
                  {
                    name: 'Remove this category',
                    icon: <Trash2 size={16} aria-hidden="true" />,
                    disabled: busy || rows.length <= 1,
                    onClick: () => void remove(row),
                  },
                ]}
              />
              {expanded ? (
                <div className="catalogue-row-body">
                  <label className="catalogue-field">
                    <span>Category</span>
                    <input
                      className="qv-input"
                      placeholder="e.g. Branding"
                      value={row.label}
                      onChange={(e) => list.updateRow(row.draftKey, { label: e.target.value })}
                    />
                    <small className="qv-muted">
                      Listed in classified save & note details → YAML <code className="qv-mono">category:</code>.
                    </small>
                  </label>
                  <label className="catalogue-field">
                    <span>Suggested tags</span>
                    <input
                      className="qv-input qv-mono"
                      placeholder="voice, guidelines, logo"
                      spellCheck={false}
                      value={row.tagsCsv}
                      onChange={(e) => list.updateRow(row.draftKey, { tagsCsv: e.target.value })}
                    />
                    <small className="qv-muted">Comma-separated quick-add chips.</small>
                  </label>
                  <button
                    type="button"
                    className="qv-button qv-button-primary"
                    disabled={!dirty || busy}
                    onClick={() => list.saveRow(row, 'Category name is required.')}
                  >
                    <Save size={16} aria-hidden="true" /> {writingKey === row.draftKey ? 'Saving…' : 'Save category'}
                  </button>
                </div>
              ) : null}
            </li>
          );
        })}
      </ul>
      <AddCategoryDialog open={adding} onClose={() => setAdding(false)} onConfirm={addRow} />
    </div>
  );
}
