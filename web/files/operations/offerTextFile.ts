// A Markdown or text file from outside the vault, read and offered in the classified save, where
// the user sets its category and tags before it becomes a note.
import { callCommand } from '../../shell/callCommand';
import { markdownImportPreset } from './markdownImportPreset';
import { textImportTitle } from './importPlans';
import type { FilesOperationsHost } from './operationsHost';

export async function offerTextFile(
  host: FilesOperationsHost,
  path: string,
  kind: 'markdown' | 'plain-text',
  destinationOverride: string | null,
): Promise<void> {
  const command = kind === 'markdown' ? 'read_external_markdown_utf8' : 'read_external_plain_text_utf8';
  const text = await callCommand(command, { absolutePath: path });
  const preset = kind === 'markdown' ? await markdownImportPreset(path, text) : { body: text, title: textImportTitle(path) };
  // A file that names its own type keeps it; any other becomes a note.
  host.openClassifiedSave({ ...preset, docType: ('docType' in preset && preset.docType) || 'note', destinationOverride });
}
