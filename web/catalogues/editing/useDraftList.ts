// What both catalogue editors share: draft rows rebuilt from each reload, one expanded row, the
// unsaved set, the row being written, the error line, and writing the whole list at once.
import { useCallback, useEffect, useState } from 'react';
import { callCommand, type CommandCaller } from '../../shell/callCommand';
import { errorMessageText } from '../../shell/errorText';
import { moveRow } from './catalogueEditing';
import { useReportUnsavedEdits } from './unsavedEdits';
import type { ShowToast } from '../../shell/toastTone';

export type ListCall = CommandCaller;

export interface DraftListOptions<S, R extends { draftKey: string; label: string }> {
  source: readonly S[];
  rowsFrom(source: readonly S[]): R[];
  vaultRoot: string;
  replaceCommand: 'replace_vault_taxonomy' | 'replace_vault_prompt_templates' | 'replace_vault_prompt_output_presets';
  payload(rows: readonly R[]): string;
  onReload(): Promise<void>;
  onToast: ShowToast;
  /** The failed-load mark: the list on screen is a stand-in and must never be written back. */
  loadError?: string | null;
  call?: ListCall;
  /** What saving every unsaved edit at once says, when the dialog around the editor closes. */
  saveAllTexts: { missingName: string; saved: string };
}

export function useDraftList<S, R extends { draftKey: string; label: string }>(opts: DraftListOptions<S, R>) {
  const { source, rowsFrom, vaultRoot, replaceCommand, payload, onReload, onToast, loadError = null, call = callCommand, saveAllTexts } = opts;
  const [rows, setRows] = useState<R[]>(() => rowsFrom(source));
  const [unsaved, setUnsaved] = useState<ReadonlySet<string>>(new Set());
  const [writingKey, setWritingKey] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [expandedKey, setExpandedKey] = useState<string | null>(null);

  useEffect(() => {
    setRows(rowsFrom(source));
    setUnsaved(new Set());
    setExpandedKey(null);
    setError(null);
    // The row builder is a module function; only a new list rebuilds the drafts.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [source]);

  const markUnsaved = useCallback((keys: readonly string[]) => {
    setUnsaved((prev) => new Set([...prev, ...keys]));
  }, []);

  const updateRow = useCallback(
    (key: string, patch: Partial<R>) => {
      setRows((prev) => prev.map((r) => (r.draftKey === key ? { ...r, ...patch } : r)));
      markUnsaved([key]);
    },
    [markUnsaved],
  );

  const toggleExpanded = useCallback((key: string) => {
    setExpandedKey((prev) => (prev === key ? null : key));
  }, []);

  /** Writes `next` as the whole list; false when nothing was written. */
  const writeList = useCallback(
    async (next: readonly R[], writingRow: string, successText: string): Promise<boolean> => {
      if (loadError !== null) {
        setError(loadError);
        return false;
      }
      setError(null);
      setWritingKey(writingRow);
      try {
        await call(replaceCommand, { vaultRoot, payloadJson: payload(next) });
      } catch (err) {
        setError(errorMessageText(err));
        return false;
      } finally {
        setWritingKey(null);
      }
      await onReload();
      setUnsaved(new Set());
      onToast(successText, 'success');
      return true;
    },
    [loadError, call, replaceCommand, vaultRoot, payload, onReload, onToast],
  );

  /** A row's Save: the whole list, other rows' unsaved edits included. */
  const saveRow = useCallback(
    (row: R & { label: string }, missingNameText: string) => {
      if (row.label.trim() === '') {
        setError(missingNameText);
        return;
      }
      void writeList(rows, row.draftKey, `"${row.label.trim()}" saved.`);
    },
    [rows, writeList],
  );

  const saveAll = async (): Promise<boolean> => {
    const unnamed = rows.find((r) => r.label.trim() === '');
    if (unnamed) {
      setExpandedKey(unnamed.draftKey);
      setError(saveAllTexts.missingName);
      return false;
    }
    return writeList(rows, rows[0]?.draftKey ?? '', saveAllTexts.saved);
  };
  useReportUnsavedEdits(unsaved.size > 0, saveAll);

  const moveRowAt = useCallback(
    (index: number, to: number, successText: string) => {
      const next = moveRow(rows, index, to);
      setRows(next);
      void writeList(next, rows[index].draftKey, successText);
    },
    [rows, writeList],
  );

  return {
    saveRow,
    moveRowAt,
    rows,
    setRows,
    unsaved,
    markUnsaved,
    setUnsaved,
    updateRow,
    writingKey,
    error: error ?? loadError,
    setError,
    expandedKey,
    setExpandedKey,
    toggleExpanded,
    writeList,
  };
}
