// The preview's Markdown pipeline applied block by block, so that a long text is parsed in
// pieces that are cached by their source, a streamed reply re-parses only its last block, and the
// first rendering of a long note can be spread over several tasks. Joined in order, the blocks give
// exactly the tree that one pass over the whole text gives:
// - a text is cut only before a line that starts at the margin after a blank line and cannot
//   continue a list; every container is closed there, so each block parses alone as it does in
//   place, unless a fenced code block or an HTML block is still open (then blocks are joined);
// - reference definitions apply to the whole text, so when a text has any, they are parsed in
//   front of every block that may use them (the first definition of a label still wins);
// - footnotes are numbered and collected over the whole text, and definitions inside containers
//   are not cheaply found, so such texts are parsed as one block;
// - heading ids are counted over the whole text in order, after the blocks are parsed;
// - the line breaks the converter puts between top-level elements are put between blocks.
import GithubSlugger from 'github-slugger';
import type { Element, Root as HastRoot } from 'hast';
import { toJsxRuntime, type Components as RuntimeComponents } from 'hast-util-to-jsx-runtime';
import { urlAttributes } from 'html-url-attributes';
import type { Root as MdastRoot, RootContent as MdastContent } from 'mdast';
import type { ReactElement } from 'react';
import type { Components } from 'react-markdown';
import { Fragment, jsx, jsxs } from 'react/jsx-runtime';
import remarkParse from 'remark-parse';
import remarkRehype from 'remark-rehype';
import { unified } from 'unified';
import { visit } from 'unist-util-visit';
import { hasOwnId, headingText, nextHeadingId } from '../../markdown/headingIds';
import { previewRemarkPlugins, previewSafetyPlugins } from './previewMarkdownConfig';
import { previewUrlTransform } from './previewUrl';

interface HeadingSlot {
  element: Element;
  text: string;
}

/** One parsed block: its rendered tree (heading ids not yet given) and what the plan needs of it. */
export interface ParsedBlock {
  readonly source: string;
  readonly tree: HastRoot;
  readonly headings: readonly HeadingSlot[];
  /** Top-level nodes the converter produced (before sanitising), which decides the line breaks. */
  readonly topLevelCount: number;
  /** The block's top-level definitions as written, in order. */
  readonly definitions: readonly string[];
  /** A footnote definition, or a definition inside a container, anywhere in the block. */
  readonly needsWholeText: boolean;
  /** Where a fenced code block or HTML block that is still open at the block's end starts. */
  readonly openAt: { kind: 'fence' | 'html'; offset: number } | null;
}

// The Markdown facts are read between parsing and conversion; the run is synchronous, so one
// slot carries them from the recording step to the caller.
let recorded: { facts: MarkdownFacts | null; topLevelCount: number } = { facts: null, topLevelCount: 0 };

interface MarkdownFacts {
  definitions: { start: number; end: number }[];
  needsWholeText: boolean;
  last: MdastContent | undefined;
}

function recordMarkdownFacts() {
  return (tree: MdastRoot) => {
    const facts: MarkdownFacts = { definitions: [], needsWholeText: false, last: tree.children.at(-1) };
    for (const child of tree.children) {
      if (child.type === 'definition' && child.position) {
        facts.definitions.push({ start: child.position.start.offset ?? 0, end: child.position.end.offset ?? 0 });
      }
    }
    visit(tree, (node, _index, parent) => {
      if (node.type === 'footnoteDefinition' || (node.type === 'definition' && parent !== tree)) {
        facts.needsWholeText = true;
      }
    });
    recorded.facts = facts;
  };
}

function recordTopLevel() {
  return (tree: HastRoot) => {
    recorded.topLevelCount = tree.children.length;
  };
}

// The same steps, in the same order and with the same options, as the whole-text renderer.
const blockProcessor = unified()
  .use(remarkParse)
  .use(previewRemarkPlugins)
  .use(recordMarkdownFacts)
  .use(remarkRehype, { allowDangerousHtml: true })
  .use(recordTopLevel)
  .use(previewSafetyPlugins)
  .freeze();

/** What the renderer does to the tree after the plugins: raw HTML dropped, addresses checked. */
function finishTree(tree: HastRoot) {
  visit(tree, (node, index, parent) => {
    if (node.type === 'raw' && parent && typeof index === 'number') {
      parent.children.splice(index, 1);
      return index;
    }
    if (node.type === 'element') {
      for (const key of Object.keys(urlAttributes)) {
        if (!Object.hasOwn(node.properties, key)) continue;
        const tags = urlAttributes[key];
        if (tags === null || tags.includes(node.tagName)) {
          node.properties[key] = previewUrlTransform(String(node.properties[key] || ''));
        }
      }
    }
    return undefined;
  });
}

function collectHeadings(tree: HastRoot): HeadingSlot[] {
  const headings: HeadingSlot[] = [];
  visit(tree, 'element', (element: Element) => {
    // Read before any id is given, so a heading's own id (the footnotes' heading) is told apart.
    if (/^h[1-6]$/.test(element.tagName) && !hasOwnId(element)) headings.push({ element, text: headingText(element) });
  });
  return headings;
}

const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})/;

/** Whether the fenced code block whose source this is ends with its closing fence. */
function fenceIsClosed(source: string): boolean {
  const lines = source.split(/\r\n|\r|\n/);
  const open = FENCE_OPEN.exec(lines[0] ?? '');
  if (!open || lines.length < 2) return false;
  const fence = open[1];
  const closing = new RegExp(`^ {0,3}${fence[0] === '`' ? '`' : '~'}{${fence.length},}[ \\t]*$`);
  return closing.test(lines[lines.length - 1]);
}

function openBlockAt(text: string, last: MdastContent | undefined): ParsedBlock['openAt'] {
  if (!last?.position) return null;
  const start = last.position.start.offset ?? 0;
  const end = last.position.end.offset ?? text.length;
  if (last.type === 'html') return { kind: 'html', offset: start };
  if (last.type !== 'code') return null;
  // Whether the node starts at its indentation or at the fence, the fence opens the line.
  const lineStart = Math.max(text.lastIndexOf('\n', start - 1), text.lastIndexOf('\r', start - 1)) + 1;
  const source = text.slice(lineStart, end);
  if (!FENCE_OPEN.test(source)) return null;
  return fenceIsClosed(source) ? null : { kind: 'fence', offset: lineStart };
}

// The blank lines that end a block are left out, unless it ends the text: open code inside a list
// keeps such lines at the end of the text but not before a following block.
const TRAILING_BLANK_LINES = /(?:\r\n|\r|\n)(?:[ \t]*(?:\r\n|\r|\n))*[ \t]*$/;

function parseBlock(prefix: string, source: string, endsText: boolean): ParsedBlock {
  const text = prefix + (endsText ? source : source.replace(TRAILING_BLANK_LINES, ''));
  recorded = { facts: null, topLevelCount: 0 };
  const tree = blockProcessor.runSync(blockProcessor.parse(text), text) as HastRoot;
  const { facts, topLevelCount } = recorded;
  finishTree(tree);
  return {
    source,
    tree,
    headings: collectHeadings(tree),
    topLevelCount,
    definitions: (facts?.definitions ?? []).map((d) => text.slice(d.start, d.end)),
    needsWholeText: facts?.needsWholeText ?? false,
    openAt: prefix === '' ? openBlockAt(text, facts?.last) : null,
  };
}

// Parsed blocks by their source (and the definitions put in front), shared by every preview, so a
// chat shown again or a reply that keeps growing parses only what is new. Bounded by the total
// length of the sources kept; the oldest use goes first.
const CACHE_CHARS = 400_000;
const cache = new Map<string, ParsedBlock>();
let cachedChars = 0;

function cacheKey(prefix: string, source: string, endsText: boolean) {
  return `${endsText ? 'e' : 'b'}${prefix.length}:${prefix}${source}`;
}

function cachedBlock(prefix: string, source: string, endsText: boolean): ParsedBlock | undefined {
  const key = cacheKey(prefix, source, endsText);
  const hit = cache.get(key);
  if (hit) {
    cache.delete(key);
    cache.set(key, hit);
  }
  return hit;
}

function storeBlock(key: string, block: ParsedBlock) {
  cache.set(key, block);
  cachedChars += key.length;
  for (const [oldKey] of cache) {
    if (cachedChars <= CACHE_CHARS || oldKey === key) break;
    cache.delete(oldKey);
    cachedChars -= oldKey.length;
  }
}

/** How much parsing the current task may still do; a fresh task always parses at least one block. */
export interface ParseBudget {
  take(chars: number): boolean;
}

export const unlimitedBudget: ParseBudget = { take: () => true };

// Within one task the parsing goes on while it is under a small time budget, and always as far
// as a small amount of text; what the DOM work adds after it must still keep the task short, also
// on a loaded machine, where the same work takes several times as long.
const TASK_FLOOR_CHARS = 600;
const TASK_BUDGET_MS = 10;
let spentInTask = 0;
let taskStart = 0;
let resetPending = false;

export function resetTaskBudget() {
  spentInTask = 0;
}

/** The budget of the task that is running: used up, the rest waits for a later task. */
export const taskBudget: ParseBudget = {
  take(chars) {
    if (spentInTask === 0) taskStart = performance.now();
    else if (spentInTask + chars > TASK_FLOOR_CHARS && performance.now() - taskStart >= TASK_BUDGET_MS) return false;
    spentInTask += chars;
    if (!resetPending) {
      resetPending = true;
      setTimeout(() => {
        resetPending = false;
        resetTaskBudget();
      }, 0);
    }
    return true;
  },
};

function blockFor(prefix: string, source: string, endsText: boolean, budget: ParseBudget): ParsedBlock | null {
  const hit = cachedBlock(prefix, source, endsText);
  if (hit) return hit;
  if (!budget.take(prefix.length + source.length)) return null;
  const block = parseBlock(prefix, source, endsText);
  storeBlock(cacheKey(prefix, source, endsText), block);
  return block;
}

const BLANK = /^[ \t]*$/;
// A line that may continue a list (or is a rule), and indented or blank lines, never start a block.
const NO_CUT_BEFORE = /^(?:[ \t]|[-+*]|\d{1,9}[.)]|$)/;

/** Offsets where the text may be cut into blocks (the first is 0); each cut starts a line. */
export function blockCuts(text: string): number[] {
  const cuts = [0];
  const lineBreak = /\r\n|\r|\n/g;
  let lineStart = 0;
  let previousBlank = false;
  for (;;) {
    const match = lineBreak.exec(text);
    const lineEnd = match ? match.index : text.length;
    const line = text.slice(lineStart, lineEnd);
    if (previousBlank && lineStart > 0 && !NO_CUT_BEFORE.test(line)) cuts.push(lineStart);
    previousBlank = BLANK.test(line);
    if (!match) break;
    lineStart = match.index + match[0].length;
  }
  return cuts;
}

function fenceEnd(text: string, fenceStart: number): number {
  const lineBreak = /\r\n|\r|\n/g;
  lineBreak.lastIndex = fenceStart;
  const first = lineBreak.exec(text);
  if (!first) return text.length;
  const fence = FENCE_OPEN.exec(text.slice(fenceStart, first.index))?.[1] ?? '```';
  const closing = new RegExp(`^ {0,3}${fence[0] === '`' ? '`' : '~'}{${fence.length},}[ \\t]*$`);
  let lineStart = first.index + first[0].length;
  while (lineStart < text.length) {
    const match = lineBreak.exec(text);
    const lineEnd = match ? match.index : text.length;
    if (closing.test(text.slice(lineStart, lineEnd))) return lineEnd;
    if (!match) break;
    lineStart = match.index + match[0].length;
  }
  return text.length;
}

export interface BlockPlan {
  /** The text planned. */
  text: string;
  /** The blocks ready so far, in order. */
  blocks: ParsedBlock[];
  /** False while some of the text still waits for a later task. */
  complete: boolean;
  /** The blocks as cut and parsed alone, before the whole-text rules; the next plan may reuse them. */
  cut: ParsedBlock[];
}

/**
 * Parses the text block by block as far as the budget allows. Given the plan of a text that this
 * one continues, its blocks are taken as they are up to the last cut whose following line was
 * complete: such a cut, and the blocks before it, do not depend on what follows.
 */
export function planBlocks(text: string, budget: ParseBudget, earlier?: BlockPlan): BlockPlan {
  const blocks: ParsedBlock[] = [];
  let offset = 0;
  if (earlier && earlier.cut.length > 1 && text.startsWith(earlier.text)) {
    // A cut holds once the line after it is complete: "2" may still become "2.", an item.
    const lastCut = earlier.cut.length - 1;
    const kept = /[\r\n]/.test(earlier.cut[lastCut].source) ? lastCut : lastCut - 1;
    for (const block of earlier.cut.slice(0, kept)) {
      blocks.push(block);
      offset += block.source.length;
    }
  }
  const cuts = blockCuts(text.slice(offset)).map((cut) => cut + offset);
  cuts.push(text.length);
  const last = cuts.length - 1;
  const ends: boolean[] = blocks.map(() => false);
  let index = 0;
  while (index < last) {
    let next = index + 1;
    let block = blockFor('', text.slice(cuts[index], cuts[next]), next === last, budget);
    // A block whose fenced code or HTML is still open runs on into the following ones.
    while (block?.openAt && next < last) {
      const openAt = cuts[index] + block.openAt.offset;
      const until = block.openAt.kind === 'fence' ? fenceEnd(text, openAt) : 0;
      next += 1;
      while (next < last && cuts[next] < until) next += 1;
      block = blockFor('', text.slice(cuts[index], cuts[next]), next === last, budget);
    }
    if (!block) return { text, blocks, complete: false, cut: blocks };
    blocks.push(block);
    ends.push(next === last);
    index = next;
  }
  return finishPlan(text, blocks, ends, budget);
}

function finishPlan(text: string, blocks: ParsedBlock[], ends: boolean[], budget: ParseBudget): BlockPlan {
  const cut = blocks;
  if (blocks.length > 1 && blocks.some((b) => b.needsWholeText)) {
    const whole = blockFor('', text, true, budget);
    return { text, blocks: whole ? [whole] : [], complete: whole !== null, cut };
  }
  const definitions = blocks.flatMap((b) => b.definitions);
  if (definitions.length === 0) return { text, blocks, complete: true, cut };

  // Every block that may hold a reference is parsed again after all the definitions.
  const prefix = `${definitions.join('\n\n')}\n\n`;
  const resolved: ParsedBlock[] = [];
  for (const [i, block] of blocks.entries()) {
    if (!block.source.includes('[')) {
      resolved.push(block);
      continue;
    }
    const withDefinitions = blockFor(prefix, block.source, ends[i], budget);
    if (!withDefinitions) return { text, blocks: [...resolved, ...blocks.slice(resolved.length)], complete: false, cut };
    resolved.push(withDefinitions);
  }
  return { text, blocks: resolved, complete: true, cut };
}

interface MadeBlock {
  block: ParsedBlock;
  ids: string;
  components: Components;
  /** Keyed by the block's place, the same object while the block is unchanged, so React skips it. */
  element: ReactElement;
}

/** Turns planned blocks into React elements, reusing those of blocks that did not change. */
export class BlockElements {
  private previous: MadeBlock[] = [];

  render(blocks: readonly ParsedBlock[], components: Components): (ReactElement | string)[] {
    const slugger = new GithubSlugger();
    const made: MadeBlock[] = [];
    const out: (ReactElement | string)[] = [];
    blocks.forEach((block, index) => {
      const ids = block.headings.map((h) => nextHeadingId(slugger, h.text));
      const idKey = ids.join('\n');
      let entry = this.previous[index];
      if (!entry || entry.block !== block || entry.ids !== idKey || entry.components !== components) {
        // A block met twice shares its parsed tree, so its ids are set just before it is converted.
        block.headings.forEach((h, i) => {
          if (ids[i] !== '') h.element.properties = { ...h.element.properties, id: ids[i] };
        });
        const tree = toJsxRuntime(block.tree, {
          Fragment,
          components: components as RuntimeComponents,
          ignoreInvalidStyle: true,
          jsx,
          jsxs,
          passKeys: true,
          passNode: true,
        });
        entry = { block, ids: idKey, components, element: jsx(Fragment, { children: tree }, `b${index}`) };
      }
      made.push(entry);
      if (block.topLevelCount === 0) return;
      if (out.length > 0) out.push('\n');
      out.push(entry.element);
    });
    this.previous = made;
    return out;
  }
}
