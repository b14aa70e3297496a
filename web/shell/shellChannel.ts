// A channel on which a long shell command sends messages back while it runs. It is passed to the
// command as its text id; the shell delivers each message as an event under that same name.
import { listen, type UnlistenFn } from './ipc';

const CHANNEL_PREFIX = '__CHANNEL__:';
let nextChannelId = 1;

export interface ShellChannel {
  readonly id: string;
  close(): void;
}

export async function openShellChannel<T>(onMessage: (message: T) => void): Promise<ShellChannel> {
  const id = `${CHANNEL_PREFIX}${Date.now().toString(36)}-${nextChannelId++}`;
  const stop: UnlistenFn = await listen<T>(id, (e) => onMessage(e.payload));
  return { id, close: stop };
}
