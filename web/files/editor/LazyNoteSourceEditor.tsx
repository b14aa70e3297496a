// The source view and CodeMirror are a script file of their own (some 270 KB), kept out of the
// Files workspace's, which the first screen waits for. It is fetched as soon as the pane shows a
// note, in the preview or as source; a note shown as source before it is in shows a loading line
// in the editor's place, with no field that a key could be typed into and lost.
import { useEffect, useState } from 'react';
import { scriptFile } from '../../shell/loading/scriptFile';
import type { NoteSourceEditorProps } from './NoteSourceEditor';

const sourceEditor = scriptFile(() => import('./NoteSourceEditor'));

/** Starts fetching the source view once `wanted` is true. */
export function useNoteSourceEditorReady(wanted: boolean): void {
  useEffect(() => {
    if (wanted && !sourceEditor.now()) sourceEditor.load().catch(() => undefined);
  }, [wanted]);
}

/** The source view's script, fetched now (tests render the view at once after it). */
export const loadNoteSourceEditor = () => sourceEditor.load();

export function LazyNoteSourceEditor(props: NoteSourceEditorProps) {
  const loaded = sourceEditor.now();
  const [, setArrived] = useState(0);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    if (loaded) return;
    let live = true;
    sourceEditor.load().then(
      () => live && setArrived((n) => n + 1),
      () => live && setFailed(true),
    );
    return () => {
      live = false;
    };
  }, [loaded]);
  if (loaded) return <loaded.NoteSourceEditor {...props} />;
  return (
    <div className="qv-editor-text qv-editor-loading" aria-busy={!failed}>
      <p className="qv-muted" role="status">
        {failed ? 'The editor could not be loaded. Switch to Preview and back to try again.' : 'Loading the editor…'}
      </p>
    </div>
  );
}
