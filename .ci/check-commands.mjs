#!/usr/bin/env node
// Holds the page to its one command boundary. Fails when the checked-in command types
// (web/shell/commands.ts) differ from the ones the build made from the command table, the
// records' field lists and the back end's texts, when a call names a command that neither the
// table nor the host has, when a file outside web/shell/ takes `invoke` from the channel, when a
// component (a .tsx file that is not a hook) talks to the channel or the command door itself
// instead of through a feature's client or hook, or when the page tells a back-end answer apart
// by words that are not among the generated `backEndTexts`.
//
// usage: node .ci/check-commands.mjs [WEB_DIR] [--generated PATH]
// Without --generated the types are not compared (the build has not run).
import { readdirSync, readFileSync, statSync, existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const SOURCE_EXTENSIONS = ['.ts', '.tsx'];
const SKIPPED_DIRS = new Set(['node_modules', 'dist', 'public', 'testing']);
const TYPES_FILE = path.join('shell', 'commands.ts');

function listSources(dir, out = []) {
  for (const name of readdirSync(dir).sort()) {
    const full = path.join(dir, name);
    if (statSync(full).isDirectory()) {
      if (!SKIPPED_DIRS.has(name) && !name.startsWith('.')) listSources(full, out);
    } else if (SOURCE_EXTENSIONS.includes(path.extname(name)) && !/\.(test|d)\.tsx?$/.test(name)) {
      out.push(full);
    }
  }
  return out;
}

/** The names listed in the generated types' `commandNames`. */
export function tableNames(typesText) {
  const list = /export const commandNames[^=]*=\s*\[([^\]]*)\]/.exec(typesText);
  if (!list) return null;
  return new Set([...list[1].matchAll(/'([^']+)'/g)].map((m) => m[1]));
}

// A command is named as the first argument of a call to one of the page's callers; the host's
// own commands carry their plugin's prefix.
const CALL = /\b(?:invoke|callCommand|callPageCommand|call|run)\s*(?:<[^()]*?>)?\(\s*'([^']+)'/g;
const HOST_COMMAND = /^(?:plugin:[a-z_-]+\|[a-z_]+|loopback:[a-z_]+)$/;
const TAKES_INVOKE = /import\s*\{[^}]*\binvoke\b[^}]*\}\s*from\s*'[^']*shell\/ipc'|import\s*\{[^}]*\binvoke\b[^}]*\}\s*from\s*'\.\.?\/ipc'/;
// A type-only import (a caller's type for a passed-in caller) sends nothing.
const TAKES_DOOR = /import\s+(?!type\b)[^;]*?from\s*'[^']*\/(?:callCommand|ipc)'/;

/** The keys of the generated `backEndTexts`. */
export function backEndTextNames(typesText) {
  const list = /export const backEndTexts = \{([^}]*)\}/.exec(typesText);
  if (!list) return new Set();
  return new Set([...list[1].matchAll(/^\s*(\w+):/gm)].map((m) => m[1]));
}

// A failed call's text, as the page's code names it (a property of that name is something else).
const MESSAGE = String.raw`(?:(?<![.\w])(?:message|reason|errorText)\b|errorMessageText\([^()]*\))`;
// In a comparison `reason` is as often a result's kind, so only these are compared texts.
const COMPARED = String.raw`(?:(?<![.\w]|typeof\s+)(?:message|errorText)\b|errorMessageText\([^()]*\))`;
// What the page matches a message against: the argument of includes/startsWith/endsWith on it,
// the other side of a comparison with it, or a pattern tested on it.
const TEXT_MATCHES = [
  new RegExp(String.raw`${MESSAGE}\s*\.\s*(?:includes|startsWith|endsWith|match|search)\(\s*([^()]*?)\s*\)`, 'g'),
  new RegExp(String.raw`${COMPARED}\s*[!=]==?\s*((?:'[^']*'|"[^"]*"|\x60[^\x60]*\x60|[\w.]+))`, 'g'),
  new RegExp(String.raw`((?:'[^']*'|"[^"]*"|[\w.]+))\s*[!=]==?\s*${COMPARED}`, 'g'),
  new RegExp(String.raw`(\/(?:[^/\\\n]|\\.)+\/[a-z]*|\b[\w.]+)\s*\.\s*(?:test|exec)\(\s*${MESSAGE}`, 'g'),
];
// Names that are no text: what a message is compared with to learn that it is missing.
const NO_TEXT = new Set(['null', 'undefined', "''", '""', 'typeof']);

/** Whether `expr` in `text` is, or is a constant made from, a generated back-end text. */
function fromBackEndTexts(expr, text, names, problems, rel) {
  for (const m of expr.matchAll(/\bbackEndTexts\.(\w+)/g))
    if (!names.has(m[1])) problems.push(`${rel}: matches backEndTexts.${m[1]}, which the back end does not declare`);
  if (/\bbackEndTexts\./.test(expr)) return true;
  const name = /^[A-Za-z_$][\w$]*$/.exec(expr);
  if (!name) return false;
  const definition = new RegExp(String.raw`\b(?:const|let)\s+${name[0]}\s*=\s*([^;]*)`).exec(text);
  return definition !== null && /\bbackEndTexts\./.test(definition[1]);
}

function textProblems(rel, text, names) {
  const problems = [];
  for (const pattern of TEXT_MATCHES) {
    for (const m of text.matchAll(pattern)) {
      const expr = m[1].trim();
      if (NO_TEXT.has(expr) || fromBackEndTexts(expr, text, names, problems, rel)) continue;
      problems.push(`${rel}: tells a back-end answer apart by ${expr}, which is none of the generated backEndTexts`);
    }
  }
  return problems;
}

export function checkCommands(webDir, generatedText = null) {
  const problems = [];
  const typesPath = path.join(webDir, TYPES_FILE);
  if (!existsSync(typesPath)) return [`${TYPES_FILE}: missing`];
  const typesText = readFileSync(typesPath, 'utf8');
  if (generatedText !== null && generatedText !== typesText)
    problems.push(`${TYPES_FILE}: differs from the build's copy; copy generated/commands.ts from the build folder over it`);
  const names = tableNames(typesText) ?? new Set();
  const textNames = backEndTextNames(typesText);
  for (const file of listSources(webDir)) {
    const rel = path.relative(webDir, file).split(path.sep).join('/');
    if (rel === 'shell/commands.ts') continue;
    const text = readFileSync(file, 'utf8');
    const inShell = rel.startsWith('shell/');
    for (const m of text.matchAll(CALL)) {
      const name = m[1];
      if (names.has(name)) continue;
      if (HOST_COMMAND.test(name)) continue;
      problems.push(`${rel}: calls ${name}, which is no command of the table or the host`);
    }
    problems.push(...textProblems(rel, text, textNames));
    if (!inShell && TAKES_INVOKE.test(text)) problems.push(`${rel}: takes invoke from the channel; call through shell/callCommand or a shell client`);
    const component = rel.endsWith('.tsx') && !/(^|\/)use[A-Z][^/]*\.tsx$/.test(rel);
    if (component && !inShell && TAKES_DOOR.test(text)) problems.push(`${rel}: a component sends commands itself; move the call into a feature client or hook`);
  }
  return problems;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  let webDir = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'web');
  let generated = null;
  for (let i = 0; i < args.length; i += 1) {
    if (args[i] === '--generated') generated = readFileSync(args[++i], 'utf8');
    else webDir = args[i];
  }
  const problems = checkCommands(webDir, generated);
  for (const p of problems) console.error(p);
  if (problems.length > 0) process.exit(1);
  console.log(`commands in ${webDir}: every call names a command there is, through the one door; every text matched is the back end's`);
}
