// The front end's only connection to the language-model gateway: the streamed chat and the
// one-shot summary, with every failure turned into one message for the user. The session token
// travels only in the Authorization header; it never enters a message or a log.
import { buildSettings } from '../../shell/settings/buildSettings';
import { checkGatewayAddress, GATEWAY_ADDRESS_USER_MESSAGES } from '../../shell/gatewayAddress';
import { EventStreamDecoder } from '../../shell/eventStream';
import { cutCodeUnits } from '../core/textCuts';

export const gatewayProviderId = 'gateway';

export interface GatewayMessage {
  role: 'user' | 'assistant';
  content: string;
}

export interface ContextFile {
  title: string;
  content: string;
  category: string;
}

export interface GatewayChatRequest {
  messages: GatewayMessage[];
  mode: string;
  chatId: string;
  tone?: string;
  injectContext?: { files: ContextFile[] };
  webSearch: 'auto' | false;
}

export interface WebSearchResult {
  url: string;
  title: string;
  age?: string;
  description?: string;
}

export interface WebSearchEvent {
  status?: string;
  query?: string;
  results?: WebSearchResult[];
  resultCount?: number;
  reason?: string;
  message?: string;
  [key: string]: unknown;
}

export interface GatewayStreamEvent {
  webSearch?: WebSearchEvent;
  reasoning?: string;
  content?: string;
  done?: boolean;
  usage?: Record<string, unknown>;
}

export interface GatewayHttpError {
  kind: 'generic';
  message: string;
  /** The gateway refused the session (HTTP 401): a fresh session may still be let in. */
  sessionRefused?: true;
}

export interface SummaryTaxonomyEntry {
  label: string;
  tags: string[];
}

export type SummaryKind = 'compress' | 'vault_export';

export interface GatewaySummaryRequest {
  kind: SummaryKind;
  chatId: string;
  messages: GatewayMessage[];
  tone?: string;
  classify?: true;
  taxonomy?: SummaryTaxonomyEntry[];
}

export interface SummaryClassification {
  categoryLabel: string;
  isNewCategory: boolean;
  tags: string[];
}

export interface GatewaySummary {
  markdown: string;
  classification?: SummaryClassification;
  usage: unknown;
}

export class GatewaySummaryError extends Error {
  readonly httpError: GatewayHttpError;

  constructor(httpError: GatewayHttpError) {
    super(httpError.message);
    this.name = 'GatewaySummaryError';
    this.httpError = httpError;
  }
}

export function gatewayBaseUrlFrom(raw: string | undefined | null): string {
  const check = checkGatewayAddress(raw);
  if (!check.ok) throw new Error(GATEWAY_ADDRESS_USER_MESSAGES[check.reason]);
  return check.base;
}

export function gatewayBaseUrl(): string {
  return gatewayBaseUrlFrom(buildSettings.GATEWAY_URL);
}

const ERROR_TEXT_LIMIT = 240;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// The platform's own words for a failed connection ("Failed to fetch", "network error", "Load
// failed") say nothing to a user, so every connection failure is told in one sentence of ours.
export const GATEWAY_UNREACHABLE_MESSAGE = 'Could not reach the AI service. Check your connection and try again.';
export const SUMMARY_UNREADABLE_MESSAGE = 'The AI service sent a summary this app cannot read.';
export const GATEWAY_CUT_OFF_MESSAGE = 'The connection to the AI service was lost before the reply was complete. Check your connection and try again.';

/** An error page of a server or proxy in front of the gateway; its markup is no message. */
function isHtmlPage(body: string): boolean {
  return /^\s*<(!doctype\s+html|html|head|body)\b/i.test(body);
}

function isAbort(failure: unknown, signal: AbortSignal | undefined): boolean {
  if (signal?.aborted) return true;
  return isRecord(failure) && failure.name === 'AbortError';
}

export function readGatewayErrorText(body: string): string {
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return cutCodeUnits(body.trim(), ERROR_TEXT_LIMIT);
  }
  if (!isRecord(parsed)) return '';
  if (typeof parsed.message === 'string') return parsed.message;
  if (isRecord(parsed.error) && typeof parsed.error.message === 'string') return parsed.error.message;
  if (typeof parsed.error === 'string') return parsed.error;
  return '';
}

/**
 * A session the gateway refuses though the sign-in service renewed it: nothing the user can mend
 * but signing in afresh, which the chat offers beside this line.
 */
export const SESSION_REFUSED_LINE = 'The AI service did not accept your sign-in. Sign out, then sign in again to chat.';

export function gatewayErrorFromStatus(status: number, body: string): GatewayHttpError {
  const message = (): string => {
    if (status === 401) return SESSION_REFUSED_LINE;
    if (status === 502 || status === 503) return 'AI service temporarily unavailable.';
    const page = isHtmlPage(body);
    const text = page ? '' : readGatewayErrorText(body);
    if (page && status !== 413 && status !== 400) return `The AI service answered with an error page (HTTP ${status}).`;
    if (status === 413) return text || 'Attached vault context is too large. Remove some files or use smaller notes (see size limits in Help).';
    if (status === 400) return text || 'Request was rejected (invalid input).';
    return text ? `Chat failed (HTTP ${status}): ${text}` : `Chat failed (HTTP ${status}).`;
  };
  return status === 401 ? { kind: 'generic', message: message(), sessionRefused: true } : { kind: 'generic', message: message() };
}

/** The request body with its keys in the protocol's order and the optional ones left out when empty. */
export function gatewayChatRequestJson(body: GatewayChatRequest): string {
  const out: Record<string, unknown> = { messages: body.messages, mode: body.mode, chatId: body.chatId };
  if (body.tone) out.tone = body.tone;
  if (body.injectContext && body.injectContext.files.length > 0) out.injectContext = { files: body.injectContext.files };
  out.webSearch = body.webSearch;
  return JSON.stringify(out);
}

export interface StreamGatewayChatOptions {
  accessToken: string;
  body: GatewayChatRequest;
  signal: AbortSignal;
  onWebSearch?(event: WebSearchEvent): void;
  onReasoningDelta?(text: string): void;
  onDelta(text: string): void;
  onDone(usage: Record<string, unknown> | undefined): void;
  onError(error: GatewayHttpError): void;
}

async function readAllText(response: Response): Promise<string> {
  try {
    return await response.text();
  } catch {
    return '';
  }
}

export async function streamGatewayChat(options: StreamGatewayChatOptions): Promise<void> {
  const { accessToken, signal, onError } = options;
  const url = `${gatewayBaseUrl()}/v1/chat`;
  let response: Response;
  try {
    response = await fetch(url, {
      method: 'POST',
      headers: {
        'Content-Type': 'application/json',
        Accept: 'text/event-stream',
        Authorization: `Bearer ${accessToken}`,
      },
      body: gatewayChatRequestJson(options.body),
      signal,
    });
  } catch (failure) {
    if (!isAbort(failure, signal)) onError({ kind: 'generic', message: GATEWAY_UNREACHABLE_MESSAGE });
    return;
  }
  if (response.status < 200 || response.status > 299) {
    const text = await readAllText(response);
    if (!signal.aborted) onError(gatewayErrorFromStatus(response.status, text));
    return;
  }
  if (!response.body) {
    if (!signal.aborted) onError({ kind: 'generic', message: 'No response body from gateway.' });
    return;
  }
  const reader = response.body.getReader();
  try {
    await readEventStream(reader, options);
  } finally {
    reader.cancel().catch(() => undefined);
  }
}

// True when the record ended the reply.
function handleStreamRecord(event: unknown, options: StreamGatewayChatOptions): boolean {
  if (!isRecord(event)) return false;
  if (isRecord(event.webSearch)) options.onWebSearch?.(event.webSearch as WebSearchEvent);
  if (typeof event.reasoning === 'string' && event.reasoning !== '') options.onReasoningDelta?.(event.reasoning);
  if (typeof event.content === 'string' && event.content !== '') options.onDelta(event.content);
  if (event.done === true) {
    options.onDone(isRecord(event.usage) ? event.usage : undefined);
    return true;
  }
  return false;
}

async function readEventStream(reader: ReadableStreamDefaultReader<Uint8Array>, options: StreamGatewayChatOptions): Promise<void> {
  const { signal } = options;
  const decoder = new EventStreamDecoder();
  for (;;) {
    let chunk: ReadableStreamReadResult<Uint8Array>;
    try {
      chunk = await reader.read();
    } catch (failure) {
      if (!isAbort(failure, signal)) options.onError({ kind: 'generic', message: GATEWAY_CUT_OFF_MESSAGE });
      return;
    }
    if (signal.aborted) return;
    if (chunk.done) break;
    for (const record of decoder.push(chunk.value)) {
      if (handleStreamRecord(record, options)) return;
      if (signal.aborted) return;
    }
  }
  // An unfinished last line is dropped, as the event-stream format drops an unfinished event.
  options.onDone(undefined);
}

export interface RequestGatewaySummaryOptions {
  accessToken: string;
  kind: SummaryKind;
  chatId: string;
  messages: GatewayMessage[];
  tone?: string;
  classify?: boolean;
  taxonomy?: SummaryTaxonomyEntry[];
  signal?: AbortSignal;
}

export function gatewaySummaryRequestJson(options: RequestGatewaySummaryOptions): string {
  const body: GatewaySummaryRequest = { kind: options.kind, chatId: options.chatId, messages: options.messages };
  const tone = options.tone?.trim() ?? '';
  if (tone !== '') body.tone = tone;
  if (options.classify === true) {
    body.classify = true;
    if (Array.isArray(options.taxonomy) && options.taxonomy.length > 0) body.taxonomy = options.taxonomy;
  }
  return JSON.stringify(body);
}

function classificationOf(value: unknown): SummaryClassification | undefined {
  if (!isRecord(value)) return undefined;
  const { categoryLabel, isNewCategory, tags } = value;
  if (typeof categoryLabel !== 'string' || typeof isNewCategory !== 'boolean' || !Array.isArray(tags)) return undefined;
  return { categoryLabel, isNewCategory, tags: tags.filter((t): t is string => typeof t === 'string') };
}

export async function requestGatewaySummary(options: RequestGatewaySummaryOptions): Promise<GatewaySummary> {
  const { accessToken, signal } = options;
  const url = `${gatewayBaseUrl()}/v1/summary`;
  let response: Response;
  try {
    response = await fetch(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${accessToken}` },
      body: gatewaySummaryRequestJson(options),
      signal,
    });
  } catch (failure) {
    if (isAbort(failure, signal)) throw failure;
    throw new GatewaySummaryError({ kind: 'generic', message: GATEWAY_UNREACHABLE_MESSAGE });
  }
  if (response.status < 200 || response.status > 299) {
    const text = await readAllText(response);
    if (signal?.aborted) throw signal.reason;
    throw new GatewaySummaryError(gatewayErrorFromStatus(response.status, text));
  }
  let text: string;
  try {
    text = await response.text();
  } catch (failure) {
    if (isAbort(failure, signal)) throw failure;
    throw new GatewaySummaryError({ kind: 'generic', message: GATEWAY_CUT_OFF_MESSAGE });
  }
  // A server or proxy in front of the gateway may answer 200 with a page of its own.
  let reply: unknown = null;
  try {
    reply = JSON.parse(text);
  } catch {
    reply = null;
  }
  if (!isRecord(reply)) throw new GatewaySummaryError({ kind: 'generic', message: SUMMARY_UNREADABLE_MESSAGE });
  const markdown = typeof reply.markdown === 'string' ? reply.markdown.trim() : '';
  if (markdown === '') throw new GatewaySummaryError({ kind: 'generic', message: 'Summary response was empty.' });
  const summary: GatewaySummary = { markdown, usage: reply.usage };
  const classification = classificationOf(reply.classification);
  if (classification) summary.classification = classification;
  return summary;
}
