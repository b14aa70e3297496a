// Building a prompt from the Files workspace's ranked matches: read the chosen notes, write their
// categories and tags back, take the framing choices, then copy, hand to the chat or save.
import { useCallback, useRef, useState } from 'react';
import type { CommandCaller } from '../../shell/callCommand';
import { isDesktopShell } from '../../shell/window/platform';
import { errorMessageText } from '../../shell/errorText';
import { normalizePath } from '../search/searchRanking';
import type { RankedMatch } from '../search/searchRanking';
import type { ClassifiedSavePreset } from '../dialogs/classifiedSavePreset';
import { taxonomyLabels } from '../../catalogues/categories/builtInTaxonomy';
import { createPromptFlowClient } from './promptFlowClient';
import { useRequestedNotes } from './useRequestedNotes';
import { FilesForPromptDialog, FinishPromptDialog, SaveCompiledPromptOfferDialog } from './PromptDialogs';
import {
  compiledPromptTitle,
  compileSelectedChatPrompt,
  compileSelectedPrompt,
  mostFrequentCategory,
  templateListWithChoices,
  type CompiledPromptOffer,
  type PromptChoices,
  type PromptDocumentRead,
  type TemplateValues,
} from './promptRules';
import type { VaultPromptOutputPreset, VaultPromptTemplate, VaultTaxonomyCategory } from '../../catalogues/catalogueTypes';

/** "Create prompt" from the sidebar: the ranked matches and the rows picked by hand. */
export interface PromptFlowRequest {
  ranked: RankedMatch[];
  manualSelection: string[];
}

export interface PromptFlowProps {
  request: PromptFlowRequest | null;
  vaultRoot: string;
  vaultTaxonomy: VaultTaxonomyCategory[];
  vaultPromptOutputPresets: VaultPromptOutputPreset[];
  vaultPromptTemplates: VaultPromptTemplate[];
  onBusyChange(busy: boolean): void;
  onDone(): void;
  onStatus(message: string): void;
  onError(message: string): void;
  /** Notes the compiler rewrote: they are embedded again and the listing refreshed. */
  onNotesRewritten(paths: string[]): void;
  /** The prompt for a new chat; the notes it draws on go with the chat as its attached notes. */
  onAddCompiledPromptToChat(prompt: CompiledChatPrompt): void;
  onSaveCompiledPrompt(preset: ClassifiedSavePreset): void;
  onTemplateSaved(): void;
  /** A compiled prompt went to the clipboard: "Create prompt" reads "Created" for a while. */
  onCopied(): void;
}

export interface CompiledChatPrompt {
  text: string;
  paths: string[];
  /** Each note's search score, as the chat shows it beside the attached note. */
  scores: Record<string, number>;
}

export type PromptFlowCall = CommandCaller;

const EMPTY_PROMPT = 'Compiled prompt is empty for the current selection.';

export function PromptFlow(props: PromptFlowProps & { call?: PromptFlowCall; writeClipboard?(text: string): Promise<void> }) {
  const { request, vaultRoot, onBusyChange, onDone, onError, onStatus } = props;
  const client = createPromptFlowClient(props.call);
  const writeClipboard = props.writeClipboard ?? ((text: string) => navigator.clipboard.writeText(text));
  const [prepared, setPrepared] = useState<PromptDocumentRead[] | null>(null);
  const [finishOpen, setFinishOpen] = useState(false);
  const [suggestedRole, setSuggestedRole] = useState<string | null>(null);
  const [offer, setOffer] = useState<CompiledPromptOffer | null>(null);
  const busyRef = useRef(false);

  const setBusy = useCallback(
    (busy: boolean) => {
      busyRef.current = busy;
      onBusyChange(busy);
    },
    [onBusyChange],
  );

  const { docsRead, setDocsRead, filesOpen, setFilesOpen, scoresRef } = useRequestedNotes({ request, vaultRoot, client, busyRef, setBusy, onError, onDone });

  const finish = useCallback(() => {
    setFinishOpen(false);
    setPrepared(null);
    onDone();
  }, [onDone]);

  const closeFiles = useCallback(() => {
    setFilesOpen(false);
    setDocsRead([]);
    onDone();
  }, [onDone, setDocsRead, setFilesOpen]);

  const writeBackPromptFiles = async (docs: PromptDocumentRead[]) => {
    const before = docsRead;
    setFilesOpen(false);
    setDocsRead([]);
    setBusy(true);
    const written: string[] = [];
    try {
      for (const doc of docs) {
        const read = before.find((d) => normalizePath(d.relativePath) === normalizePath(doc.relativePath))?.markdown ?? '';
        if (doc.markdown !== read && isDesktopShell()) {
          await client.writeNote(vaultRoot, doc.relativePath, doc.markdown);
          written.push(doc.relativePath);
        }
      }
    } catch (err) {
      if (written.length > 0) props.onNotesRewritten(written);
      onError(errorMessageText(err));
      setBusy(false);
      onDone();
      return;
    }
    if (written.length > 0) props.onNotesRewritten(written);
    const top = mostFrequentCategory(docs);
    setSuggestedRole(top === null ? null : (props.vaultTaxonomy.find((c) => c.label.trim().toLowerCase() === top)?.label ?? null));
    setPrepared(docs);
    setFinishOpen(true);
    setBusy(false);
  };

  const copyCompiledPrompt = async (choices: PromptChoices) => {
    if (!prepared) return;
    const docs = prepared;
    finish();
    setBusy(true);
    try {
      const text = compileSelectedPrompt(docs, choices);
      if (text === '') {
        onError(EMPTY_PROMPT);
        return;
      }
      await writeClipboard(text);
      props.onCopied();
      if (isDesktopShell() && vaultRoot) {
        setOffer({ markdown: text, suggestedTitle: compiledPromptTitle(choices.leadQuestion), categoryHint: choices.roleCategoryLabel.trim() });
      }
    } catch (err) {
      onError(errorMessageText(err));
    } finally {
      setBusy(false);
    }
  };

  const sendCompiledPromptToChat = (choices: PromptChoices) => {
    if (!prepared) return;
    const docs = prepared;
    finish();
    const { text, paths } = compileSelectedChatPrompt(docs, choices);
    if (text === '') {
      onError(EMPTY_PROMPT);
      return;
    }
    const attached = paths.map(normalizePath);
    const scores: Record<string, number> = {};
    for (const path of attached) scores[path] = scoresRef.current[path] ?? 0;
    props.onAddCompiledPromptToChat({ text, paths: attached, scores });
  };

  // The list is read afresh: the one on screen may be a stand-in for a failed load, and writing
  // it back would replace every stored template.
  const saveChoicesAsTemplate = async (values: TemplateValues) => {
    try {
      const stored = await client.listTemplates(vaultRoot);
      const { updated, payloadJson } = templateListWithChoices(Array.isArray(stored) ? stored : [], values);
      await client.replaceTemplates(vaultRoot, payloadJson);
      props.onTemplateSaved();
      onStatus(updated ? 'Prompt template updated.' : 'Prompt template saved.');
    } catch (err) {
      onError(errorMessageText(err));
      throw err;
    }
  };

  return (
    <>
      <FilesForPromptDialog
        open={filesOpen}
        onClose={closeFiles}
        docs={docsRead}
        categoryLabels={taxonomyLabels(props.vaultTaxonomy)}
        vaultTaxonomy={props.vaultTaxonomy}
        onContinue={(docs) => void writeBackPromptFiles(docs)}
      />
      <FinishPromptDialog
        open={finishOpen}
        onClose={finish}
        vaultTaxonomy={props.vaultTaxonomy}
        vaultPromptOutputPresets={props.vaultPromptOutputPresets}
        vaultPromptTemplates={props.vaultPromptTemplates}
        suggestedRoleCategory={suggestedRole}
        onSaveTemplate={saveChoicesAsTemplate}
        onCompileToClipboard={(c) => void copyCompiledPrompt(c)}
        onAddCompiledToChat={sendCompiledPromptToChat}
      />
      <SaveCompiledPromptOfferDialog
        open={offer !== null}
        onNo={() => setOffer(null)}
        onYes={() => {
          const o = offer;
          setOffer(null);
          if (o && vaultRoot) props.onSaveCompiledPrompt({ body: o.markdown, title: o.suggestedTitle, category: o.categoryHint || undefined });
        }}
      />
    </>
  );
}
