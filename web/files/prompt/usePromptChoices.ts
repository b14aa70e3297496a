// The framing choices of "Finish prompt": the role, the question, the output format and the
// template they came from. They start from the template of the notes' suggested role each time
// the dialog opens, and a template chosen later replaces them, asking first over the user's own.
import { useEffect, useMemo, useRef, useState } from 'react';
import { sortCatalogueRows } from '../../catalogues/categories/builtInTaxonomy';
import { defaultPresetKey, resolvePresetInstruction } from '../../catalogues/presets/presetResolvers';
import type { VaultPromptOutputPreset, VaultPromptTemplate, VaultTaxonomyCategory } from '../../catalogues/catalogueTypes';
import { confirmInPage } from '../../shell/dialogs/pageDialogs';
import type { PromptChoices } from './promptRules';

export const same = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

export interface PromptChoicesInputs {
  open: boolean;
  vaultTaxonomy: VaultTaxonomyCategory[];
  vaultPromptOutputPresets: VaultPromptOutputPreset[];
  vaultPromptTemplates: VaultPromptTemplate[];
  suggestedRoleCategory: string | null;
}

export function usePromptChoices({ open, vaultTaxonomy, vaultPromptOutputPresets, vaultPromptTemplates, suggestedRoleCategory }: PromptChoicesInputs) {
  const roleCategories = useMemo(() => sortCatalogueRows(vaultTaxonomy.filter((c) => c.rolePrompt.trim() !== '')), [vaultTaxonomy]);
  const templates = useMemo(() => sortCatalogueRows(vaultPromptTemplates), [vaultPromptTemplates]);
  const presets = useMemo(() => sortCatalogueRows(vaultPromptOutputPresets), [vaultPromptOutputPresets]);
  const suggested = useMemo(
    () => roleCategories.find((c) => suggestedRoleCategory != null && same(c.label, suggestedRoleCategory))?.label ?? null,
    [roleCategories, suggestedRoleCategory],
  );
  const autoTemplate = useMemo(
    () => (suggested === null ? null : (templates.find((t) => same(t.roleCategoryLabel, suggested)) ?? null)),
    [templates, suggested],
  );

  const [roleCategory, setRoleCategory] = useState('');
  const [override, setOverride] = useState('');
  const [request, setRequest] = useState('');
  const [outputKey, setOutputKey] = useState('');
  const [templateKey, setTemplateKey] = useState<string | null>(null);

  // A reload hands over new objects for unchanged rows (saving a template reloads the list); only
  // a real change of the auto template or of the presets starts the choices afresh.
  const startKey = JSON.stringify([
    suggested,
    presets.map((p) => p.stableKey),
    autoTemplate && [
      autoTemplate.stableKey,
      autoTemplate.roleCategoryLabel,
      autoTemplate.templateRolePrompt,
      autoTemplate.leadQuestion,
      autoTemplate.outputStableKey,
    ],
  ]);
  const startFrom = useRef({ autoTemplate, suggested, presets });
  startFrom.current = { autoTemplate, suggested, presets };

  useEffect(() => {
    if (!open) return;
    const { autoTemplate, suggested, presets } = startFrom.current;
    if (autoTemplate) {
      setRoleCategory(autoTemplate.roleCategoryLabel.trim() || (suggested ?? ''));
      setOverride(autoTemplate.templateRolePrompt.trim());
      setRequest(autoTemplate.leadQuestion.trim());
      setOutputKey(autoTemplate.outputStableKey.trim() || defaultPresetKey(presets));
      setTemplateKey(autoTemplate.stableKey);
    } else {
      setRoleCategory(suggested ?? '');
      setOverride('');
      setRequest('');
      setOutputKey(defaultPresetKey(presets));
      setTemplateKey(null);
    }
  }, [open, startKey]);

  const matchedPreset = presets.find((p) => same(p.stableKey, outputKey));
  const effectiveOutputKey = matchedPreset?.stableKey ?? presets[0]?.stableKey ?? '';
  const effectiveRole = override.trim() || (roleCategories.find((c) => same(c.label, roleCategory))?.rolePrompt.trim() ?? '');
  const chosenTemplate = templateKey === null ? null : (templates.find((t) => same(t.stableKey, templateKey)) ?? null);

  const choices = (): PromptChoices => ({
    roleCategoryLabel: roleCategory.trim(),
    rolePrompt: effectiveRole,
    leadQuestion: request.trim(),
    outputStableKey: presets.find((p) => same(p.stableKey, effectiveOutputKey))?.stableKey ?? effectiveOutputKey,
    outputInstruction: resolvePresetInstruction(effectiveOutputKey, presets),
  });

  const chooseTemplate = async (value: string) => {
    // "None" forgets which template was applied and keeps the choices it made.
    if (value === '') {
      setTemplateKey(null);
      return;
    }
    const t = templates.find((x) => same(x.stableKey, value));
    if (!t) return;
    const pairs: [string, string][] = [
      [roleCategory, t.roleCategoryLabel],
      [override, t.templateRolePrompt],
      [request, t.leadQuestion],
      [outputKey, t.outputStableKey],
    ];
    if (pairs.some(([mine, theirs]) => mine.trim() !== '' && mine.trim() !== theirs.trim())) {
      if (!(await confirmInPage('Apply this template and replace your current role/question/output selections?'))) return;
    }
    setRoleCategory(t.roleCategoryLabel.trim());
    setOverride(t.templateRolePrompt.trim());
    setRequest(t.leadQuestion.trim());
    setOutputKey(t.outputStableKey.trim() || defaultPresetKey(presets));
    setTemplateKey(t.stableKey);
  };

  /** A role picked in the list replaces a template's own role text. */
  const pickRoleCategory = (label: string) => {
    setRoleCategory(label);
    setOverride('');
  };

  return {
    roleCategories,
    templates,
    presets,
    roleCategory,
    pickRoleCategory,
    override,
    request,
    setRequest,
    setOutputKey,
    effectiveOutputKey,
    chosenTemplate,
    choices,
    chooseTemplate,
  };
}
