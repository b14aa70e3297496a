// The host's own commands that features need: the file choosers, writing a file picked in one,
// the question with chosen buttons and the window's scale. Features call these, never `invoke`,
// so that every command name the page sends is written in shell/ or in the command table.
import { invoke } from './ipc';
import { WINDOW_LABEL } from './window/windowApi';

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface SaveDialogOptions {
  title: string;
  defaultPath: string;
  filters: FileFilter[];
}

export interface OpenDialogOptions {
  title: string;
  multiple: boolean;
  directory: boolean;
  filters: FileFilter[];
}

export type QuestionOptions = {
  message: string;
  title: string;
  kind: 'warning' | 'info' | 'error';
  buttons: 'Ok' | 'OkCancel' | 'YesNo' | { custom: string[] };
};

/** The keys of the host's commands that features send, as the command table's are in commands.ts. */
export interface HostCommandArgs {
  'plugin:dialog|save': { options: SaveDialogOptions };
  'plugin:dialog|open': { options: OpenDialogOptions };
  'plugin:dialog|message': QuestionOptions;
  'plugin:fs|write_file': { path: string; data: string };
  'plugin:window|scale_factor': { label: string };
}

/** The path picked in the save dialog, or null (or "") when it was cancelled. */
export const askSavePath = (options: SaveDialogOptions) => invoke<string | null>('plugin:dialog|save', { options });

/** The path picked in the open dialog, or null when it was cancelled. */
export const askOpenPath = (options: OpenDialogOptions) => invoke<string | null>('plugin:dialog|open', { options });

/** Writes bytes (base64) to a path the user picked in a dialog; the host refuses any other. */
export const writePickedFile = (path: string, data: string) => invoke<null>('plugin:fs|write_file', { path, data });

/** Asks a question in the host's dialog; the label of the button pressed. */
export const askQuestion = (options: QuestionOptions) => invoke<string>('plugin:dialog|message', { ...options });

/** The window's scale factor (device pixels per page pixel). */
export const windowScaleFactor = () => invoke<number>('plugin:window|scale_factor', { label: WINDOW_LABEL });
