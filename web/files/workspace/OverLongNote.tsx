// A note whose body is longer than a note may be saved with (written by another program, or
// brought in before imports kept to the same limit): it is shown read-only, since no edit to it
// could ever be saved, and can be split into notes that each fit, beside it in its folder.
import { importPastedNotes } from '../vault/noteCommands';
import { maxNoteChars, noteTooLongMessage, splitNoteBody } from '../intake/noteIntake';
import { isPlainObject, joinFrontMatter } from '../notes/noteText';
import type { VaultEntry } from '../vault/vaultTypes';

/** How long a part may be: well inside the limit, so that a part can still be written to. */
export const SPLIT_PART_CHARS = maxNoteChars - 1_000;

/** The front matter of part `n`: its title, when it has one, numbered as the part is. */
export async function partFrontMatter(frontMatterYaml: string | null, n: number): Promise<string | null> {
  if (frontMatterYaml === null) return null;
  // The YAML reader and writer are a script file of their own.
  const { dumpFrontMatterYaml, loadFrontMatterYaml } = await import('../notes/frontMatterYaml');
  let data: unknown;
  try {
    data = loadFrontMatterYaml(frontMatterYaml);
  } catch {
    return frontMatterYaml;
  }
  if (!isPlainObject(data) || typeof data.title !== 'string' || data.title.trim() === '') return frontMatterYaml;
  return dumpFrontMatterYaml({ ...data, title: `${data.title.trim()} (part ${n})` });
}

/** Writes the parts as new notes named "{stem} (part n).md" next to the note; their paths. */
export async function splitNoteIntoParts(vaultRoot: string, entry: VaultEntry, frontMatterYaml: string | null, body: string): Promise<string[]> {
  const path = entry.relativePath;
  const folder = path.includes('/') ? path.slice(0, path.lastIndexOf('/')) : '';
  const stem = entry.name.replace(/\.md$/i, '');
  const files = await Promise.all(
    splitNoteBody(body, SPLIT_PART_CHARS).map(async (part, i) => ({
      fileName: `${stem} (part ${i + 1}).md`,
      content: joinFrontMatter(await partFrontMatter(frontMatterYaml, i + 1), part),
    })),
  );
  const written = await importPastedNotes(vaultRoot, folder, files);
  return Array.isArray(written) ? written : [];
}

export function OverLongNoteNotice({ busy, onSplit }: { busy: boolean; onSplit(): void }) {
  return (
    <div className="qv-alert qv-alert-warning qv-workspace-notice" role="alert">
      <p>
        {noteTooLongMessage()} It is shown read-only, because changes to it could not be saved. Splitting it writes the parts as new notes in the same folder
        and leaves this one as it is.
      </p>
      <div className="qv-workspace-notice-actions">
        <button type="button" className="qv-button qv-button-primary" disabled={busy} onClick={onSplit}>
          {busy ? 'Splitting…' : 'Split into notes'}
        </button>
      </div>
    </div>
  );
}
