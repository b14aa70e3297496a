// Writes the prompt templates' export to a file the user picks; the back end writes it, as the
// page may write only where a dialog let it.
import { callCommand, type CommandCaller } from '../../shell/callCommand';
import { askSavePath } from '../../shell/hostCalls';

/** The path written, or null when the dialog was cancelled. */
export async function exportTemplatesToFile(fileName: string, content: string, call: CommandCaller = callCommand): Promise<string | null> {
  const path = await askSavePath({ title: 'Export prompt templates', defaultPath: fileName, filters: [{ name: 'JSON', extensions: ['json'] }] });
  if (typeof path !== 'string' || path === '') return null;
  await call('write_prompt_templates_export_file', { path, content });
  return path;
}
