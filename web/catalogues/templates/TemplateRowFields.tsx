// The fields of one prompt template being edited, and its Save button.
import { Save } from 'lucide-react';
import type { TemplateDraftRow } from '../editing/catalogueEditing';

export interface TemplateRowFieldsProps {
  row: TemplateDraftRow;
  categoryLabels: string[];
  onChange(patch: Partial<TemplateDraftRow>): void;
  canSave: boolean;
  saving: boolean;
  onSave(): void;
}

export function TemplateRowFields({ row, categoryLabels, onChange, canSave, saving, onSave }: TemplateRowFieldsProps) {
  const field = (key: keyof TemplateDraftRow) => ({
    value: row[key],
    onChange: (e: { target: { value: string } }) => onChange({ [key]: e.target.value } as Partial<TemplateDraftRow>),
  });
  return (
    <div className="catalogue-row-body">
      <label className="catalogue-field">
        <span>Template name</span>
        <input className="qv-input" placeholder="e.g. SEO blog post brief" {...field('label')} />
      </label>
      <label className="catalogue-field">
        <span>Role category</span>
        <select className="qv-select" {...field('roleCategoryLabel')}>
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
        <textarea className="qv-textarea" placeholder="If set, this role replaces category role when compiling." {...field('templateRolePrompt')} />
      </label>
      <label className="catalogue-field">
        <span>
          Group tags <span className="qv-muted">(comma-separated)</span>
        </span>
        <input className="qv-input" placeholder="seo, technical, blog" {...field('templateTagsCsv')} />
      </label>
      <label className="catalogue-field">
        <span>Default question/task</span>
        <textarea className="qv-textarea" placeholder="What should the model do with selected notes?" {...field('leadQuestion')} />
      </label>
      <label className="catalogue-field">
        <span>
          Output format <span className="qv-muted">(optional)</span>
        </span>
        <textarea className="qv-textarea" spellCheck placeholder="e.g. Respond in Markdown with headings and bullet lists." {...field('outputInstruction')} />
        <small className="qv-muted">Optional instruction appended when this template is applied. Often the task above is enough.</small>
      </label>
      <button type="button" className="qv-button qv-button-primary" disabled={!canSave} onClick={onSave}>
        <Save size={16} aria-hidden="true" /> {saving ? 'Saving…' : 'Save template'}
      </button>
    </div>
  );
}
