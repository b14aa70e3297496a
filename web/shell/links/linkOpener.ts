// The shell's link opener, a module of its own that is loaded the first time a link is opened.
import { invoke } from '../ipc';

export async function openUrlWithSystem(url: string): Promise<void> {
  // No `with`: the system's default handler for the address opens it.
  await invoke('plugin:opener|open_url', { url });
}
