/** The reply of the classified save and of the details command: where the note is now, and every note they changed. */
import type { SavedNote } from '../../shell/commands';

export type { SavedNote };
