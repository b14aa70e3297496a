// The three dialogs of building a prompt: categories and tags for the chosen notes, the framing
// choices, and the offer to keep a copied prompt as a note.
import type { Layer } from '../../shell/dialogs/layers';
import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { ClipboardCheck, X } from 'lucide-react';
import { normalizePath } from '../search/searchRanking';
import { toggleTagInList } from '../notes/noteText';
import { suggestedTagsFor } from '../../catalogues/categories/builtInTaxonomy';
import { applyCategoryAndTags, readCategoryAndTags, type PromptChoices, type PromptDocumentRead, type TemplateValues } from './promptRules';
import type { VaultPromptOutputPreset, VaultPromptTemplate, VaultTaxonomyCategory } from '../../catalogues/catalogueTypes';
import { ModalFrame } from '../../shell/dialogs/ModalFrame';
// The dialogs' rows, fields and chips are styled with the catalogue editors'; they load with the
// dialogs, whether or not Settings has been opened.
import '../../catalogues/catalogues.css';
import { RoleField } from './RoleField';
import { usePromptChoices } from './usePromptChoices';

function PromptModal(props: { titleId: string; onClose(): void; children: ReactNode; className?: string; layer: Layer }) {
  return (
    <ModalFrame layer={props.layer} panelClassName={`catalogue-dialog ${props.className ?? ''}`} labelledBy={props.titleId} onClose={props.onClose}>
      {props.children}
    </ModalFrame>
  );
}

function ModalHeader({ titleId, title, onClose, children }: { titleId: string; title: string; onClose(): void; children?: ReactNode }) {
  return (
    <header className="qv-notice-header">
      <div className="qv-notice-heading">
        <h2 id={titleId} className="qv-notice-title">
          {title}
        </h2>
        {children}
      </div>
      <button type="button" className="qv-button qv-button-ghost icon-button" aria-label="Close" onClick={onClose}>
        <X size={18} aria-hidden="true" />
      </button>
    </header>
  );
}

interface FilesRow {
  relativePath: string;
  markdown: string;
  category: string;
  tagsComma: string;
}

export interface FilesForPromptDialogProps {
  open: boolean;
  onClose(): void;
  docs: PromptDocumentRead[];
  categoryLabels: string[];
  vaultTaxonomy: VaultTaxonomyCategory[];
  onContinue(prepared: PromptDocumentRead[]): void;
}

export function FilesForPromptDialog({ open, onClose, docs, categoryLabels, vaultTaxonomy, onContinue }: FilesForPromptDialogProps) {
  const [rows, setRows] = useState<FilesRow[]>([]);
  const [expanded, setExpanded] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const titleId = useId();

  useEffect(() => {
    if (!open) return;
    setRows(docs.map((d) => ({ ...d, ...readCategoryAndTags(d.markdown) })));
    setError(null);
    setExpanded(null);
  }, [open, docs]);

  if (!open) return null;

  const update = (path: string, patch: Partial<FilesRow>) => setRows((prev) => prev.map((r) => (r.relativePath === path ? { ...r, ...patch } : r)));

  const saveAndContinue = () => {
    const missing = rows.find((r) => r.category.trim() === '');
    if (missing) {
      setError(`Every file needs a category. Missing for: ${normalizePath(missing.relativePath)}`);
      return;
    }
    setError(null);
    onContinue(rows.map((r) => ({ relativePath: r.relativePath, markdown: applyCategoryAndTags(r.relativePath, r.markdown, r.category, r.tagsComma) })));
  };

  return (
    <PromptModal layer="layer-315" titleId={titleId} onClose={onClose}>
      <ModalHeader titleId={titleId} title="Files for prompt" onClose={onClose} />
      <div className="prompt-flow-body">
        {rows.map((row) => {
          const isOpen = expanded === row.relativePath;
          const has = row.category.trim() !== '';
          return (
            <div key={row.relativePath} className="prompt-flow-row" data-testid="prompt-file-row">
              <button type="button" className="catalogue-row-toggle" aria-expanded={isOpen} onClick={() => setExpanded(isOpen ? null : row.relativePath)}>
                <span>
                  <strong>{normalizePath(row.relativePath)}</strong>
                  <br />
                  <span className="qv-muted">
                    Category: {has ? row.category : '— choose in expanded view —'}
                    {has ? ' · YAML present' : ' · assign below'}
                  </span>
                </span>
              </button>
              {isOpen ? (
                <div className="catalogue-row-body">
                  <label className="catalogue-field">
                    <span>
                      Category <span aria-hidden="true">*</span>
                    </span>
                    <select className="qv-select" required value={row.category} onChange={(e) => update(row.relativePath, { category: e.target.value })}>
                      <option value="">Choose category…</option>
                      {row.category !== '' && !categoryLabels.includes(row.category) ? <option value={row.category}>{row.category}</option> : null}
                      {categoryLabels.map((label) => (
                        <option key={label} value={label}>
                          {label}
                        </option>
                      ))}
                    </select>
                  </label>
                  <div className="prompt-chips">
                    {suggestedTagsFor(row.category, vaultTaxonomy).map((tag) => (
                      <button
                        key={tag}
                        type="button"
                        className="qv-button qv-button-ghost"
                        onClick={() => update(row.relativePath, { tagsComma: toggleTagInList(row.tagsComma, tag) })}
                      >
                        {tag}
                      </button>
                    ))}
                  </div>
                  <label className="catalogue-field">
                    <span>Tags for this note</span>
                    <input
                      className="qv-input"
                      placeholder="Comma-separated tags"
                      value={row.tagsComma}
                      onChange={(e) => update(row.relativePath, { tagsComma: e.target.value })}
                    />
                  </label>
                </div>
              ) : null}
            </div>
          );
        })}
        {error ? (
          <p className="qv-error-text" role="alert">
            {error}
          </p>
        ) : null}
      </div>
      <footer className="qv-notice-footer">
        <button type="button" className="qv-button" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="qv-button qv-button-primary" onClick={saveAndContinue}>
          Save &amp; continue
        </button>
      </footer>
    </PromptModal>
  );
}

/** A one-line answer asked in the page, so that both hosts show it alike. */
function TextPromptDialog(props: { title: string; initial: string; onDone(answer: string | null): void }) {
  const [value, setValue] = useState(props.initial);
  const titleId = useId();
  const inputRef = useRef<HTMLInputElement>(null);
  useEffect(() => {
    inputRef.current?.focus();
    inputRef.current?.select();
  }, []);
  return (
    <PromptModal layer="layer-318" titleId={titleId} onClose={() => props.onDone(null)}>
      <ModalHeader titleId={titleId} title={props.title} onClose={() => props.onDone(null)} />
      <input
        ref={inputRef}
        className="qv-input"
        aria-label={props.title}
        value={value}
        onChange={(e) => setValue(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') props.onDone(value);
        }}
      />
      <footer className="qv-notice-footer">
        <button type="button" className="qv-button" onClick={() => props.onDone(null)}>
          Cancel
        </button>
        <button type="button" className="qv-button qv-button-primary" onClick={() => props.onDone(value)}>
          OK
        </button>
      </footer>
    </PromptModal>
  );
}

export interface FinishPromptDialogProps {
  open: boolean;
  onClose(): void;
  vaultTaxonomy: VaultTaxonomyCategory[];
  vaultPromptOutputPresets: VaultPromptOutputPreset[];
  vaultPromptTemplates: VaultPromptTemplate[];
  suggestedRoleCategory: string | null;
  onSaveTemplate(values: TemplateValues): Promise<void>;
  onCompileToClipboard(choices: PromptChoices): void;
  onAddCompiledToChat(choices: PromptChoices): void;
}

export function FinishPromptDialog(props: FinishPromptDialogProps) {
  const { open } = props;
  const titleId = useId();
  const c = usePromptChoices(props);
  const { roleCategory, override, request, presets, templates } = c;
  const [saving, setSaving] = useState(false);
  const [askingName, setAskingName] = useState(false);

  if (!open) return null;

  const finishSave = async (answer: string | null) => {
    setAskingName(false);
    const name = (answer ?? '').trim();
    if (name === '') return;
    const chosen = c.choices();
    setSaving(true);
    try {
      await props.onSaveTemplate({
        label: name,
        roleCategoryLabel: roleCategory.trim(),
        templateRolePrompt: override.trim(),
        leadQuestion: request.trim(),
        outputStableKey: chosen.outputInstruction || chosen.outputStableKey,
      });
    } catch {
      // The flow has shown the failure; the dialog keeps its choices.
    } finally {
      setSaving(false);
    }
  };

  const noPresets = presets.length === 0;

  return (
    <PromptModal layer="layer-316" titleId={titleId} onClose={props.onClose}>
      <ModalHeader titleId={titleId} title="Finish prompt" onClose={props.onClose}>
        <p className="qv-muted qv-notice-subtitle">
          Pick <strong>one role</strong> for this chat. Optionally add what you’re asking the model to do, and how outputs should look.
        </p>
      </ModalHeader>
      <div className="prompt-flow-body">
        <label className="catalogue-field">
          <span>Prompt template</span>
          <div className="catalogue-toolbar">
            <select
              className="qv-select"
              aria-label="Prompt template"
              value={c.chosenTemplate?.stableKey ?? ''}
              onChange={(e) => void c.chooseTemplate(e.target.value)}
            >
              <option value="">None</option>
              {templates.map((t) => (
                <option key={t.stableKey} value={t.stableKey}>
                  {t.label}
                </option>
              ))}
            </select>
            <button type="button" className="qv-button" disabled={saving} onClick={() => setAskingName(true)}>
              {saving ? 'Saving…' : 'Save as template…'}
            </button>
          </div>
        </label>
        <RoleField
          roleCategories={c.roleCategories}
          roleCategory={roleCategory}
          override={override}
          chosenTemplate={c.chosenTemplate}
          onPick={c.pickRoleCategory}
        />
        <label className="catalogue-field">
          <span>
            Your question / task <span className="qv-muted">(optional)</span>
          </span>
          <textarea
            className="qv-textarea"
            spellCheck
            placeholder={'e.g. "Please propose a cohesive branding refresh plan across these notes."'}
            value={request}
            onChange={(e) => c.setRequest(e.target.value)}
          />
        </label>
        <label className="catalogue-field">
          <span>How should the AI format its answer?</span>
          <select className="qv-select" aria-label="Output format" value={c.effectiveOutputKey} onChange={(e) => c.setOutputKey(e.target.value)}>
            {presets.map((p) => (
              <option key={p.stableKey} value={p.stableKey}>
                {p.stableKey.toLowerCase() === 'markdown' ? `${p.label} (default)` : p.label}
              </option>
            ))}
          </select>
          {noPresets ? <p className="qv-alert qv-alert-warning">No output presets loaded. Confirm the desktop app opened your vault at least once.</p> : null}
        </label>
      </div>
      <footer className="qv-notice-footer">
        <button type="button" className="qv-button" onClick={props.onClose}>
          Cancel
        </button>
        <button type="button" className="qv-button" disabled={noPresets} onClick={() => props.onCompileToClipboard(c.choices())}>
          Copy to clipboard
        </button>
        <button
          type="button"
          className="qv-button qv-button-primary"
          disabled={noPresets}
          title="Open a new chat tab with this compiled prompt in the message box (ranked files still attach as context)"
          onClick={() => props.onAddCompiledToChat(c.choices())}
        >
          Add to chat
        </button>
      </footer>
      {askingName ? <TextPromptDialog title="Template name" initial={roleCategory.trim() || 'New prompt template'} onDone={(a) => void finishSave(a)} /> : null}
    </PromptModal>
  );
}

export function SaveCompiledPromptOfferDialog({ open, onNo, onYes }: { open: boolean; onNo(): void; onYes(): void }) {
  const titleId = useId();
  if (!open) return null;
  return (
    <PromptModal layer="layer-318" titleId={titleId} onClose={onNo}>
      <header className="qv-notice-header">
        <ClipboardCheck className="qv-notice-icon" size={20} aria-hidden="true" />
        <h2 id={titleId} className="qv-notice-title">
          Copied to clipboard
        </h2>
      </header>
      <p className="qv-notice-message">
        Save this compiled prompt as a vault Markdown file? You can edit the filename, category, tags, and body before saving. The clipboard is unchanged either
        way.
      </p>
      <footer className="qv-notice-footer">
        <button type="button" className="qv-button" onClick={onNo}>
          No thanks
        </button>
        <button type="button" className="qv-button qv-button-primary" onClick={onYes}>
          Yes, save…
        </button>
      </footer>
    </PromptModal>
  );
}
