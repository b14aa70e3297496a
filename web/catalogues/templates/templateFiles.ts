// Carrying the prompt templates' drafts to a JSON file (saved where the user picks in the
// desktop window, downloaded in a browser tab) and from one, replacing the drafts or added to them.
import type { Dispatch, SetStateAction } from 'react';
import { parseTemplateImport, templateImportToast, templatesExportFileName, templatesExportText, type TemplateDraftRow } from '../editing/catalogueEditing';
import { exportTemplatesToFile } from './templatesExportFile';
import type { ListCall } from '../editing/useDraftList';
import { isDesktopShell } from '../../shell/window/platform';
import { askQuestion } from '../../shell/hostCalls';
import { errorMessageText } from '../../shell/errorText';
import type { ShowToast } from '../../shell/toastTone';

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

export interface TemplateFileHost {
  rows: TemplateDraftRow[];
  setRows: Dispatch<SetStateAction<TemplateDraftRow[]>>;
  list: {
    setError(message: string | null): void;
    setUnsaved(keys: ReadonlySet<string>): void;
    setExpandedKey(key: string | null): void;
  };
  onToast: ShowToast;
  call?: ListCall;
}

export const IMPORT_QUESTION = 'Replace the current template drafts with the imported templates, or append them after the current ones?';

export function templateFileActions({ rows, setRows, list, onToast, call }: TemplateFileHost) {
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
      const answer = await askQuestion({
        message: IMPORT_QUESTION,
        title: 'Import templates',
        kind: 'info',
        buttons: { custom: ['Replace', 'Append', 'Cancel'] },
      }).catch(() => 'Cancel');
      // Closing the question answers Cancel: the list stays as it was.
      if (answer !== 'Replace' && answer !== 'Append') return;
      const replace = answer === 'Replace';
      setRows((prev) => (replace ? result.rows : [...prev, ...result.rows]));
      list.setUnsaved(new Set(result.rows.map((r) => r.draftKey)));
      list.setExpandedKey(result.rows[0].draftKey);
      onToast(templateImportToast(result, replace), 'success');
    } catch (err) {
      list.setError(errorMessageText(err));
    }
  };

  return { exportRows, importFile };
}
