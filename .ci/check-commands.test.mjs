// The command boundary's rule on small trees made here: each case writes a few modules and the
// command types, and expects the rule's findings, so a checker that lets a stray call pass fails.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { checkCommands } from './check-commands.mjs';

const TYPES =
  "export interface CommandArgs {}\nexport const commandNames: readonly CommandName[] = [\n  'list_vault_entries',\n  'read_vault_markdown_file',\n];\n";

function tree(files, types = TYPES) {
  const dir = mkdtempSync(path.join(tmpdir(), 'commands-'));
  for (const [name, text] of Object.entries({ 'shell/commands.ts': types, ...files })) {
    mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    writeFileSync(path.join(dir, name), text);
  }
  return dir;
}

const DOOR = "import { callCommand } from '../../shell/callCommand';\n";
const TEXTS = "import { backEndTexts } from '../../shell/commands';\n";
const TYPES_WITH_TEXTS = `${TYPES}export const backEndTexts = {\n  nameTaken: 'A file or folder with that name already exists.',\n  savedIndexLead: 'The note was saved: ',\n} as const;\n`;

const cases = [
  {
    name: 'calls of table and host commands through clients and hooks pass',
    files: {
      'files/vault/noteCommands.ts': `${DOOR}export const read = (v: string) => callCommand<'read_vault_markdown_file', string>('read_vault_markdown_file', { vaultRoot: v, relativePath: 'a.md' });\n`,
      'files/vault/useList.tsx': `${DOOR}export const useList = () => callCommand('list_vault_entries', { vaultRoot: 'v' });\n`,
      'files/vault/View.tsx':
        "import type { CommandCaller } from '../../shell/callCommand';\nimport { read } from './noteCommands';\nexport const View = (_c?: CommandCaller) => read('v');\n",
      'shell/hostCalls.ts':
        "import { invoke } from './ipc';\nexport const ask = () => invoke<string>('plugin:dialog|message', {});\nexport const mode = () => invoke('loopback:dialog_mode');\n",
      'files/vault/tested.test.ts': "import { invoke } from '../../shell/ipc';\ninvoke('no_such_command');\n",
    },
    generated: TYPES,
    problems: [],
  },
  {
    name: 'checked-in types older than the build fail',
    files: {},
    generated: TYPES.replace("  'read_vault_markdown_file',\n", ''),
    problems: [/^shell\/commands\.ts: differs from the build's copy/],
  },
  {
    name: 'a name the table does not hold fails, also through a passed-in caller',
    files: {
      'chat/client.ts': `${DOOR}export const a = () => callCommand('list_vault_entry', { vaultRoot: 'v' });\nexport const b = (call: any) => call('chat_history_get_thing', {});\n`,
    },
    problems: [/^chat\/client\.ts: calls list_vault_entry, which is no command/, /^chat\/client\.ts: calls chat_history_get_thing, which is no command/],
  },
  {
    name: 'invoke taken outside shell/ fails',
    files: { 'files/pdf/save.ts': "import { invoke, listen } from '../../shell/ipc';\nexport const s = () => invoke('plugin:fs|write_file', {});\n" },
    problems: [/^files\/pdf\/save\.ts: takes invoke from the channel/],
  },
  {
    name: 'a component that sends a command itself fails',
    files: {
      'files/quick/Capture.tsx': `${DOOR}export const Capture = () => { void callCommand('list_vault_entries', { vaultRoot: 'v' }); return null; };\n`,
      'files/quick/Listen.tsx': "import type { X } from './x';\nimport { listen } from '../../shell/ipc';\nexport const L = () => listen('e', () => {});\n",
    },
    problems: [/^files\/quick\/Capture\.tsx: a component sends commands itself/, /^files\/quick\/Listen\.tsx: a component sends commands itself/],
  },
  {
    name: 'answers told apart by the generated texts, or by what is no back-end text, pass',
    types: TYPES_WITH_TEXTS,
    files: {
      'files/intake/taken.ts': `${TEXTS}export const taken = (message: string) => message === backEndTexts.nameTaken;\n`,
      'files/vault/refusal.ts': `${TEXTS}const LEAD = backEndTexts.savedIndexLead;\nexport const saved = (message: string) => message.startsWith(LEAD);\nconst PATTERN = new RegExp(\`^\${backEndTexts.nameTaken}$\`);\nexport const p = (message: string) => PATTERN.test(message);\n`,
      'files/preview/Image.tsx':
        "export const tooLarge = (reason: unknown) => typeof reason === 'string';\nexport const kind = (result: { reason: string }) => result.reason === 'error';\nexport const empty = (message: string) => message === '';\n",
    },
    problems: [],
  },
  {
    name: 'words of the page’s own matched on an answer fail, and so does a text the back end does not declare',
    types: TYPES_WITH_TEXTS,
    files: {
      'files/a.ts': "export const a = (message: string) => message.includes('not accessible');\n",
      'files/b.ts': "import { errorMessageText } from '../shell/errorText';\nexport const b = (e: unknown) => /already exists/i.test(errorMessageText(e));\n",
      'files/c.ts': "const LEAD = 'Download failed: ';\nexport const c = (message: string) => message.startsWith(LEAD) || message === 'Gone.';\n",
      'files/d.ts': `${TEXTS}export const d = (reason: string) => reason.endsWith(backEndTexts.fileGone);\n`,
    },
    problems: [
      /^files\/a\.ts: tells a back-end answer apart by 'not accessible'/,
      /^files\/b\.ts: tells a back-end answer apart by \/already exists\/i/,
      /^files\/c\.ts: tells a back-end answer apart by LEAD/,
      /^files\/c\.ts: tells a back-end answer apart by 'Gone\.'/,
      /^files\/d\.ts: matches backEndTexts\.fileGone, which the back end does not declare/,
    ],
  },
];

for (const c of cases) {
  test(c.name, () => {
    const dir = tree(c.files, c.types);
    try {
      const problems = checkCommands(dir, c.generated ?? null);
      assert.equal(problems.length, c.problems.length, problems.join('\n'));
      c.problems.forEach((re, i) => assert.match(problems[i], re));
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
}
