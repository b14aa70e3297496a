// Names made from a title must never refuse the save: a stem that is taken gets the next free
// number, as a file manager does with a copy.
import { backEndTexts } from '../../shell/commands';
import { errorMessageText } from '../../shell/errorText';

/** The stem tried at the given attempt: the stem itself first, then "-2", "-3", … */
export function numberedStem(stem: string, attempt: number): string {
  return attempt <= 1 ? stem : `${stem}-${attempt}`;
}

/** Whether a create command (a note, or a classified save) was refused because the name is already used in that folder. */
export function isNameTaken(error: unknown): boolean {
  const message = errorMessageText(error);
  return message === backEndTexts.nameTaken || message.endsWith(backEndTexts.classifiedNameTakenEnd);
}

const MOST_ATTEMPTS = 1000;

/**
 * Runs `create` with the stem, then with the next numbered stems while the name is taken. The
 * create itself must refuse an existing name (the back end's exclusive create does), so two saves
 * at once never share a file. Any other failure, or a folder full of numbered names, is passed on.
 */
export async function createUnderFreeStem<T>(stem: string, create: (stem: string) => Promise<T>): Promise<T> {
  for (let attempt = 1; ; attempt++) {
    try {
      return await create(numberedStem(stem, attempt));
    } catch (e) {
      if (attempt >= MOST_ATTEMPTS || !isNameTaken(e)) throw e;
    }
  }
}
