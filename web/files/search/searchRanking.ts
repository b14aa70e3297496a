// How the Files search box turns file-name words, keyword hits and meaning hits into one ranked
// list, and which notes the tree keeps while a search is active. Pure.
import type { SemanticStrictness, VaultEntry } from '../vault/vaultTypes';
import type { VaultSearchHit } from '../../shell/commands';

export type SearchHit = VaultSearchHit;

export type MatchReason = 'filename' | 'content' | 'semantic';

export interface RankedMatch {
  hit: SearchHit;
  entry: VaultEntry | undefined;
  reason: MatchReason;
}

export type ConfidenceLevel = 'high' | 'medium' | 'low';

export function normalizePath(path: string): string {
  // Called for every entry of the listing on each keystroke; most paths hold no backslash.
  return path.includes('\\') ? path.replace(/\\/g, '/') : path;
}

export function noteTitleFromPath(path: string): string {
  const normal = normalizePath(path);
  let name = normal.slice(normal.lastIndexOf('/') + 1);
  if (name.toLowerCase().endsWith('.md')) name = name.slice(0, -3);
  const title = name.replace(/[-_]+/g, ' ').replace(/\s+/g, ' ').trim();
  return title === '' ? 'Untitled' : title;
}

export function searchWords(text: string): string[] {
  return text
    .trim()
    .toLowerCase()
    .split(/\s+/)
    .filter((w) => w !== '');
}

export function isNameSearchQuery(text: string): boolean {
  const n = searchWords(text).length;
  return n >= 1 && n <= 3;
}

export function isSearchableEntry(entry: VaultEntry): boolean {
  if (entry.entryType === 'directory') return true;
  return entry.markdownSearchable !== false;
}

/** Every folder above a path: a/b/c.md gives a and a/b. */
export function ancestorFolders(path: string): string[] {
  const normal = normalizePath(path);
  const out: string[] = [];
  for (let slash = normal.indexOf('/'); slash >= 0; slash = normal.indexOf('/', slash + 1)) out.push(normal.slice(0, slash));
  return out;
}

// Where each entry of a listing stands, kept with the listing: the tree's filters pick a few notes
// and their folders out of tens of thousands of entries per keystroke, and walking only the picked
// positions and the (few) folders costs far less than testing every entry again.
interface ListingPositions {
  paths: string[];
  notes: Map<string, number>;
  folders: number[];
  entries: Map<VaultEntry, number>;
  /** Two entries share a path: the positions cannot stand for the paths. */
  repeated: boolean;
}

const positionsOf = new WeakMap<readonly VaultEntry[], ListingPositions>();

function listingPositions(entries: readonly VaultEntry[]): ListingPositions {
  let known = positionsOf.get(entries);
  if (known) return known;
  const paths: string[] = new Array(entries.length);
  const notes = new Map<string, number>();
  const folders: number[] = [];
  const byEntry = new Map<VaultEntry, number>();
  const seen = new Set<string>();
  let repeated = false;
  for (let i = 0; i < entries.length; i++) {
    const e = entries[i];
    const path = normalizePath(e.relativePath);
    paths[i] = path;
    byEntry.set(e, i);
    if (seen.has(path)) repeated = true;
    seen.add(path);
    if (e.entryType === 'markdown') notes.set(path, i);
    else folders.push(i);
  }
  known = { paths, notes, folders, entries: byEntry, repeated };
  positionsOf.set(entries, known);
  return known;
}

// The entries at the given positions, in listing order, each once.
function atPositions(entries: readonly VaultEntry[], picked: number[]): VaultEntry[] {
  const order = Int32Array.from(picked).sort();
  const out: VaultEntry[] = [];
  for (let k = 0; k < order.length; k++) if (k === 0 || order[k] !== order[k - 1]) out.push(entries[order[k]]);
  return out;
}

function ancestorSet(notePaths: Iterable<string>): Set<string> {
  const folders = new Set<string>();
  for (const path of notePaths) for (const folder of ancestorFolders(path)) folders.add(folder);
  return folders;
}

/** The listing's notes whose path is in `notePaths`, with the folders above them, in listing order. */
export function entriesWithAncestors(entries: readonly VaultEntry[], notePaths: ReadonlySet<string>): VaultEntry[] {
  const folders = ancestorSet(notePaths);
  const at = listingPositions(entries);
  if (at.repeated) {
    return entries.filter((e, i) => (e.entryType === 'markdown' ? notePaths.has(at.paths[i]) : folders.has(at.paths[i])));
  }
  const picked: number[] = [];
  for (const path of notePaths) {
    const i = at.notes.get(path);
    if (i !== undefined) picked.push(i);
  }
  for (const i of at.folders) if (folders.has(at.paths[i])) picked.push(i);
  return atPositions(entries, picked);
}

/** The listing's entries in `kept`, its notes whose path is in `notePaths` and their folders. */
function keptWithHits(entries: readonly VaultEntry[], kept: readonly VaultEntry[], notePaths: ReadonlySet<string>): VaultEntry[] {
  const folders = ancestorSet(notePaths);
  const at = listingPositions(entries);
  if (at.repeated) {
    const keptSet = new Set(kept);
    return entries.filter((e, i) => keptSet.has(e) || (e.entryType === 'markdown' ? notePaths.has(at.paths[i]) : folders.has(at.paths[i])));
  }
  const picked: number[] = [];
  for (const e of kept) {
    const i = at.entries.get(e);
    if (i !== undefined) picked.push(i);
  }
  for (const path of notePaths) {
    const i = at.notes.get(path);
    if (i !== undefined) picked.push(i);
  }
  for (const i of at.folders) if (folders.has(at.paths[i])) picked.push(i);
  return atPositions(entries, picked);
}

// The sidebar asks for the same listing's name matches several times per keystroke (the tree,
// the count, the ranking), so the lower-cased names and the last few answers stay with the listing.
// Typing mostly lengthens the query: when every word of an earlier answer lies inside a word of
// the new query, the new matches are among the earlier ones, and only those are tested again.
interface NameAnswer {
  words: string[];
  /** Positions of the matching notes, in listing order. */
  matched: number[];
  result: VaultEntry[];
}

const lowerNamesOf = new WeakMap<readonly VaultEntry[], string[]>();
const nameMatchesOf = new WeakMap<readonly VaultEntry[], Map<string, NameAnswer>>();
const KEPT_NAME_ANSWERS = 8;

function lowerNames(entries: readonly VaultEntry[]): string[] {
  let names = lowerNamesOf.get(entries);
  if (!names) {
    names = entries.map((e) => e.name.toLowerCase());
    lowerNamesOf.set(entries, names);
  }
  return names;
}

// The smallest earlier answer whose matches hold every match of `words`.
function narrowestCovering(answers: Map<string, NameAnswer> | undefined, words: string[]): NameAnswer | null {
  let best: NameAnswer | null = null;
  if (!answers) return best;
  for (const a of answers.values()) {
    if (best && a.matched.length >= best.matched.length) continue;
    if (a.words.every((old) => words.some((w) => w.includes(old)))) best = a;
  }
  return best;
}

export function filterEntriesByName(entries: readonly VaultEntry[], text: string): VaultEntry[] {
  const words = searchWords(text);
  if (words.length === 0) return [...entries];
  const key = words.join(' ');
  let answers = nameMatchesOf.get(entries);
  const known = answers?.get(key);
  if (known) return [...known.result];
  const names = lowerNames(entries);
  const matched: number[] = [];
  const test = (i: number) => {
    const e = entries[i];
    if (e.entryType === 'markdown' && isSearchableEntry(e) && words.every((w) => names[i].includes(w))) matched.push(i);
  };
  const earlier = narrowestCovering(answers, words);
  if (earlier) for (const i of earlier.matched) test(i);
  else for (let i = 0; i < entries.length; i++) test(i);
  const result = entriesWithAncestors(entries, new Set(matched.map((i) => normalizePath(entries[i].relativePath))));
  if (!answers) {
    answers = new Map();
    nameMatchesOf.set(entries, answers);
  }
  if (answers.size >= KEPT_NAME_ANSWERS) answers.delete(answers.keys().next().value!);
  answers.set(key, { words, matched, result });
  return [...result];
}

export function nameMatchEntries(entries: readonly VaultEntry[], text: string): VaultEntry[] {
  return isNameSearchQuery(text) ? filterEntriesByName(entries, text) : [];
}

export function countNameMatchNotes(entries: readonly VaultEntry[], text: string): number {
  return nameMatchEntries(entries, text).filter((e) => e.entryType === 'markdown').length;
}

export function confidenceLevel(score: number): ConfidenceLevel {
  if (score >= 0.84) return 'high';
  if (score >= 0.66) return 'medium';
  return 'low';
}

export function queryWordCount(query: string): number {
  return query
    .trim()
    .split(/\s+/)
    .filter((w) => w !== '').length;
}

export function semanticThreshold(query: string, topScore: number, strictness: SemanticStrictness): number {
  const words = queryWordCount(query);
  const short = words <= 1 && query.trim().length <= 6;
  const long = words >= 5;
  let base: number;
  if (long) base = 0.26;
  else if (short) base = 0.4;
  else if (words === 1) base = 0.36;
  else if (words <= 3) base = 0.32;
  else base = 0.28;
  const adjust = strictness === 'conservative' ? 0.08 : strictness === 'broad' ? -0.06 : 0;
  return Math.max(base + adjust, topScore - (long ? 0.24 : 0.21));
}

export function entryIndex(entries: readonly VaultEntry[]): Map<string, VaultEntry> {
  const map = new Map<string, VaultEntry>();
  for (const e of entries) map.set(normalizePath(e.relativePath), e);
  return map;
}

export function rankSearchResults(
  entries: readonly VaultEntry[],
  searchText: string,
  keywordHits: readonly SearchHit[],
  meaningHits: readonly SearchHit[],
  index: Map<string, VaultEntry> = entryIndex(entries),
): RankedMatch[] {
  const names = nameMatchEntries(entries, searchText)
    .filter((e) => e.entryType === 'markdown')
    .slice(0, 7);
  const namePaths = new Set(names.map((e) => normalizePath(e.relativePath)));
  const keyword = keywordHits.filter((h) => !namePaths.has(normalizePath(h.relativePath))).slice(0, 8);
  const keywordPaths = new Set(keyword.map((h) => normalizePath(h.relativePath)));
  const gate = keyword.length === 0 ? 0 : Math.min(0.78, Math.max(0.55, keyword[0].score * 0.88));
  const meaning: RankedMatch[] = [];
  for (const hit of meaningHits) {
    if (meaning.length >= 4) break;
    const path = normalizePath(hit.relativePath);
    if (namePaths.has(path) || keywordPaths.has(path) || hit.score < gate) continue;
    const entry = index.get(path);
    if (entry?.entryType !== 'markdown') continue;
    meaning.push({ hit, entry, reason: 'semantic' });
  }
  const out: RankedMatch[] = names.map((entry) => ({
    hit: { relativePath: entry.relativePath, score: 1 },
    entry,
    reason: 'filename',
  }));
  for (const hit of keyword) {
    const entry = index.get(normalizePath(hit.relativePath));
    if (entry?.entryType === 'markdown') out.push({ hit, entry, reason: 'content' });
  }
  return out.concat(meaning);
}

/** Hits of the meaning-mode search that clear the threshold, or the first few when none does. */
export function keepMeaningModeHits(
  hits: readonly SearchHit[],
  query: string,
  strictness: SemanticStrictness,
  bias: number,
  maxExpansion: number,
): SearchHit[] {
  const threshold = semanticThreshold(query, hits[0]?.score ?? 0, strictness) + bias;
  const kept = hits.filter((h) => h.score >= threshold).slice(0, maxExpansion);
  if (kept.length > 0) return kept;
  return hits.slice(0, Math.max(4, Math.min(12, maxExpansion)));
}

/** Hits of the word-mode meaning expansion: a threshold relaxed by what else matched, then filled up. */
export function keepExpansionHits(
  hits: readonly SearchHit[],
  query: string,
  strictness: SemanticStrictness,
  bias: number,
  maxExpansion: number,
  nameMatchNotes: number,
  keywordHitCount: number,
): SearchHit[] {
  let relaxation: number;
  if (keywordHitCount > 0) relaxation = 0.05;
  else if (nameMatchNotes > 0) relaxation = 0.045;
  else relaxation = queryWordCount(query) >= 5 ? 0.1 : 0.06;
  const threshold = semanticThreshold(query, hits[0]?.score ?? 0, strictness) + bias - relaxation;
  const kept = hits.filter((h) => h.score >= threshold).slice(0, maxExpansion);
  const target = Math.max(kept.length, Math.max(6, Math.min(12, maxExpansion)));
  const paths = new Set(kept.map((h) => normalizePath(h.relativePath)));
  for (const hit of hits) {
    if (kept.length >= target) break;
    const path = normalizePath(hit.relativePath);
    if (paths.has(path)) continue;
    paths.add(path);
    kept.push(hit);
  }
  return kept;
}

export type SearchMode = 'meaning' | 'word';

export interface SearchQuery {
  mode: SearchMode;
  /** The meaning query after "~", or the trimmed search text. */
  query: string;
  words: string[];
  filterActive: boolean;
}

export function parseSearchText(searchText: string): SearchQuery {
  const lead = searchText.replace(/^\s+/, '');
  if (lead.startsWith('~')) {
    const query = lead.slice(1).trim();
    return { mode: 'meaning', query, words: [], filterActive: query !== '' };
  }
  const words = searchWords(searchText);
  return { mode: 'word', query: searchText.trim(), words, filterActive: words.length > 0 };
}

export interface FilterInputs {
  entries: readonly VaultEntry[];
  searchText: string;
  query: SearchQuery;
  meaningHits: readonly SearchHit[];
  meaningRunning: boolean;
  keywordHits: readonly SearchHit[];
  expansionHits: readonly SearchHit[];
  expansionRunning: boolean;
}

/** What the tree shows for the current search. */
export function filteredListing(i: FilterInputs): VaultEntry[] {
  if (i.query.mode === 'word') {
    if (i.query.words.length === 0) return [...i.entries];
    const names = nameMatchEntries(i.entries, i.searchText);
    const hitPaths = new Set<string>();
    for (const h of i.keywordHits) hitPaths.add(normalizePath(h.relativePath));
    for (const h of i.expansionHits) hitPaths.add(normalizePath(h.relativePath));
    if (hitPaths.size === 0) {
      if (i.expansionRunning && names.length === 0) return [...i.entries];
      return names;
    }
    return keptWithHits(i.entries, names, hitPaths);
  }
  if (i.query.query === '') return [...i.entries];
  if (i.meaningHits.length === 0) return i.meaningRunning ? [...i.entries] : [];
  return entriesWithAncestors(i.entries, new Set(i.meaningHits.map((h) => normalizePath(h.relativePath))));
}

export function meaningModeMatches(hits: readonly SearchHit[], index: Map<string, VaultEntry>): RankedMatch[] {
  const out: RankedMatch[] = [];
  for (const hit of hits) {
    if (out.length >= 10) break;
    const entry = index.get(normalizePath(hit.relativePath));
    if (entry?.entryType === 'markdown') out.push({ hit, entry, reason: 'semantic' });
  }
  return out;
}
