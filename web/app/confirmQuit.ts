// The quit question on every close request of the window.
import { invoke } from '../shell/ipc';
import { onCloseRequested, windowCommand, type CloseRequest, type Unsubscribe } from '../shell/windowApi';

export function isNoAnswer(answer: unknown): boolean {
  return typeof answer !== 'string' || answer === '' || answer.toLowerCase() === 'no';
}

async function askToQuit(request: CloseRequest): Promise<void> {
  // Held back before anything is asked, so the window stays while the question is open.
  request.preventDefault();
  let answer: unknown;
  try {
    answer = await invoke<string>('plugin:dialog|message', {
      message: 'Quit Quillstack?',
      title: 'Exit application',
      kind: 'warning',
      buttons: 'YesNo',
    });
  } catch {
    return;
  }
  if (isNoAnswer(answer)) return;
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
