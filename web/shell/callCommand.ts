// The page's typed door to the back end's commands: the name picks the keys the command reads
// and the value it answers with, both generated from the command table and the records (commands.ts).
// Feature clients and hooks call it; components call those, never this or `invoke`.
import type { CommandArgs, CommandName, CommandReplies } from './commands';
import type { HostCommandArgs } from './hostCalls';
import { invoke } from './ipc';

/**
 * Calls a command of the table. Its reply is typed by the back end's own records; a caller may
 * name the type it reads (`R`), which must still be one the command answers.
 */
export function callCommand<N extends CommandName, R extends CommandReplies[N] = CommandReplies[N]>(name: N, args: CommandArgs[N]): Promise<R> {
  return invoke<R>(name, args);
}

/**
 * A caller passed in as a parameter, so that a test can answer in its place. Its replies are
 * read as the code that takes it narrows them.
 */
export type CommandCaller = <N extends CommandName>(name: N, args: CommandArgs[N]) => Promise<unknown>;

/** Every command a feature may send: the table's and the few of the host's it asks for. */
export type PageCommandArgs = CommandArgs & HostCommandArgs;

/** A passed-in caller for code that also asks the host (a question, a file chooser). */
export type PageCaller = <N extends keyof PageCommandArgs>(name: N, args: PageCommandArgs[N]) => Promise<unknown>;

export const callPageCommand: PageCaller = (name, args) => invoke(name, args);
