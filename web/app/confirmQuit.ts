// The quit question on every close request of the window. With unsaved edits it names them
// and offers to save first, so a quit never drops them without a word.
import { askQuestion, type QuestionOptions } from '../shell/hostCalls';
import { pendingUnsavedWork, saveUnsavedWork } from '../shell/window/unsavedWork';
import { onCloseRequested, windowCommand, type CloseRequest, type Unsubscribe } from '../shell/window/windowApi';

export function isNoAnswer(answer: unknown): boolean {
  return typeof answer !== 'string' || answer === '' || answer.toLowerCase() === 'no';
}

export const SAVE_AND_QUIT = 'Save and quit';
export const QUIT_WITHOUT_SAVING = 'Quit without saving';

export function unsavedQuitQuestion(labels: string[]): string {
  const named = labels.map((l) => `“${l}”`).join(', ');
  return `Quit Quillstack? ${named} ${labels.length === 1 ? 'has' : 'have'} unsaved changes.`;
}

const ask = (message: string, buttons: QuestionOptions['buttons']) => askQuestion({ message, title: 'Exit application', kind: 'warning', buttons });

async function askToQuit(request: CloseRequest): Promise<void> {
  // Held back before anything is asked, so the window stays while the question is open.
  request.preventDefault();
  // Only edits can be saved first; a reply still arriving is not asked about here.
  const unsaved = pendingUnsavedWork().filter((u) => u.work.save !== undefined);
  let answer: unknown;
  try {
    answer =
      unsaved.length === 0
        ? await ask('Quit Quillstack?', 'YesNo')
        : await ask(unsavedQuitQuestion(unsaved.map((u) => u.label)), { custom: [SAVE_AND_QUIT, QUIT_WITHOUT_SAVING, 'Cancel'] });
  } catch {
    return;
  }
  if (unsaved.length > 0) {
    if (answer === SAVE_AND_QUIT) {
      // A save that fails says why where the note is, and the window stays with the edits.
      if (!(await saveUnsavedWork(unsaved))) return;
    } else if (answer !== QUIT_WITHOUT_SAVING) return;
  } else if (isNoAnswer(answer)) return;
  await windowCommand('destroy');
}

/** Subscribes once; the returned function ends the subscription, also when it completes later. */
export function confirmQuit(): () => void {
  let stopped = false;
  let unsubscribe: Unsubscribe | undefined;
  onCloseRequested(askToQuit).then(
    (stop) => {
      if (stopped) stop();
      else unsubscribe = stop;
    },
    () => undefined,
  );
  return () => {
    stopped = true;
    unsubscribe?.();
  };
}
