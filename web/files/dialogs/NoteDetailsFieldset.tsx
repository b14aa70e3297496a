// The fields both note dialogs share: type, category with its help, date, tag chips, tags and the
// YAML preview. The dialogs differ only in their texts, which they pass in.
import type { ReactNode } from 'react';
import type { VaultTaxonomyCategory } from '../../catalogues/catalogueTypes';
import { taxonomyLabels } from '../../catalogues/categories/builtInTaxonomy';
import { dumpFrontMatterYaml } from '../notes/frontMatterYaml';
import { categoryChoices, docTypeChoices, frontMatterPreviewObject, type NoteDetailsFields } from './noteDetailsForm';
import { SuggestedTagChips } from './SuggestedTagChips';

export interface NoteDetailsFieldsetTexts {
  categoryHelp: string;
  masterNote: ReactNode;
  tagsPlaceholder: string;
  previewLabel: string;
  masterVersionText: string;
}

export interface NoteDetailsFieldsetProps {
  idPrefix: string;
  fields: NoteDetailsFields;
  onChange(patch: Partial<NoteDetailsFields>): void;
  vaultTaxonomy: VaultTaxonomyCategory[];
  texts: NoteDetailsFieldsetTexts;
  /** The keys the preview shows, when they are not the fields' own. */
  preview?(fields: NoteDetailsFields, masterVersionText: string): Record<string, unknown>;
}

export function NoteDetailsFieldset({
  idPrefix,
  fields,
  onChange,
  vaultTaxonomy,
  texts,
  preview: previewOf = frontMatterPreviewObject,
}: NoteDetailsFieldsetProps) {
  const master = fields.docType === 'master';
  const preview = dumpFrontMatterYaml(previewOf(fields, texts.masterVersionText));
  return (
    <>
      <label className="qv-form-field">
        <span>Type</span>
        <select className="qv-select" value={fields.docType} onChange={(e) => onChange({ docType: e.target.value })}>
          {docTypeChoices(fields.docType).map((t) => (
            <option key={t.value} value={t.value}>
              {t.label}
            </option>
          ))}
        </select>
      </label>
      <label className="qv-form-field">
        <span>
          {'Category '}
          {master ? '(required for masters)' : '(optional)'}
        </span>
        <select className="qv-select" value={fields.category} onChange={(e) => onChange({ category: e.target.value })}>
          <option value="">{master ? 'Choose a category…' : 'No category'}</option>
          {categoryChoices(taxonomyLabels(vaultTaxonomy), fields.category).map((label) => (
            <option key={label} value={label}>
              {label}
            </option>
          ))}
        </select>
        <small className="qv-form-help">{texts.categoryHelp}</small>
      </label>
      {master ? <p className="qv-form-help">{texts.masterNote}</p> : null}
      <label className="qv-form-field">
        <span>Date</span>
        <input className="qv-input" type="date" value={fields.date} onChange={(e) => onChange({ date: e.target.value })} />
      </label>
      <SuggestedTagChips
        category={fields.category}
        tagsComma={fields.tagsText}
        onTagsCommaChange={(tagsText) => onChange({ tagsText })}
        vaultTaxonomy={vaultTaxonomy}
      />
      <label className="qv-form-field">
        <span>Tags (comma-separated, optional)</span>
        <input className="qv-input" value={fields.tagsText} placeholder={texts.tagsPlaceholder} onChange={(e) => onChange({ tagsText: e.target.value })} />
      </label>
      <div className="qv-form-field">
        <span id={`${idPrefix}-preview-label`}>{texts.previewLabel}</span>
        <pre className="qv-yaml-preview" aria-labelledby={`${idPrefix}-preview-label`}>
          {preview}
        </pre>
      </div>
    </>
  );
}
