// The page's only door to the back end: `invoke(name, args)` and `listen(event, handler)`.
// The transport is found at start: the desktop window's script message handler, or the
// loopback host's HTTP endpoint. Nothing else in the page knows which one it has.

import { EventStreamDecoder } from './eventStream';

export type EventHandler<T = unknown> = (event: { event: string; id: number; payload: T }) => void;
export type UnlistenFn = () => void;

interface BridgeReply {
  status: 'ok' | 'error';
  value: unknown;
}

interface DesktopBridge {
  postMessage(message: unknown): Promise<BridgeReply>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { bridge?: DesktopBridge } };
    __quillstackEvent?: (event: string, id: number, payload: unknown) => void;
  }
}

const KEY_STORAGE = 'quillstack.hostKey';

function desktopBridge(): DesktopBridge | undefined {
  return typeof window !== 'undefined' ? window.webkit?.messageHandlers?.bridge : undefined;
}

// The loopback host hands its per-run key in the page address's fragment; it is kept for the
// tab's life so that a reload keeps working, and never sent as part of a URL path. Every command
// asks for it, so it is read again only when the fragment changed.
let knownKey: { hash: string; key: string | undefined } | null = null;

function hostKey(): string | undefined {
  if (typeof window === 'undefined') return undefined;
  const hash = window.location.hash;
  if (knownKey && knownKey.hash === hash && knownKey.key !== undefined) return knownKey.key;
  const match = /(?:^#|&)key=([0-9a-f]+)/.exec(hash);
  let key: string | undefined;
  if (match) {
    try {
      sessionStorage.setItem(KEY_STORAGE, match[1]);
    } catch {
      /* storage unavailable: the key still serves this page */
    }
    key = match[1];
  } else {
    try {
      key = sessionStorage.getItem(KEY_STORAGE) ?? undefined;
    } catch {
      key = undefined;
    }
  }
  knownKey = { hash, key };
  return key;
}

/** True in the desktop window, whose page talks to the program through the web view's bridge. */
export function hasDesktopWindowBridge(): boolean {
  return desktopBridge() !== undefined;
}

/** True inside either host: the desktop window or the loopback host's page. */
export function hasShellBridge(): boolean {
  return desktopBridge() !== undefined || hostKey() !== undefined;
}

export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = desktopBridge();
  let reply: BridgeReply;
  if (bridge) {
    const payload = JSON.parse(JSON.stringify(args ?? {})) as Record<string, unknown>;
    reply = await bridge.postMessage({ cmd, args: payload });
  } else {
    const key = hostKey();
    if (key === undefined)
      throw 'The Quillstack back end is not available in this page. Open the whole address that quillstack-host printed, with its #key= part.';
    // The JSON text is the copy: the arguments are written once, as the bridge's copy would read.
    const response = await fetch('/__ipc/invoke', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Quillstack-Key': key },
      body: JSON.stringify({ cmd, args: args ?? {} }),
    });
    const value = (await response.json()) as unknown;
    reply = { status: response.headers.get('X-Reply-Status') === 'ok' ? 'ok' : 'error', value };
  }
  if (reply.status === 'ok') return reply.value as T;
  throw reply.value;
}

type Listener = { id: number; event: string; handler: EventHandler };
const listeners = new Map<number, Listener>();
let nextListenerId = 1;
let streaming = false;

// A lost stream is opened again after this long, as an EventSource would.
const RECONNECT_MS = 1000;

function deliver(event: string, id: number, payload: unknown) {
  for (const l of listeners.values()) if (l.event === event) l.handler({ event, id, payload });
}

// The host writes each event as one record { event, id, payload }; anything else is passed over.
function deliverRecord(record: unknown) {
  if (typeof record !== 'object' || record === null) return;
  const message = record as { event?: unknown; id?: unknown; payload?: unknown };
  if (typeof message.event !== 'string') return;
  deliver(message.event, typeof message.id === 'number' ? message.id : 0, message.payload);
}

// The stream is read with fetch, not EventSource, so that the key goes in a header as on
// every other call: a URL lands in request logs.
async function readEventStream(key: string) {
  for (;;) {
    try {
      const response = await fetch('/__ipc/events', {
        headers: { Accept: 'text/event-stream', 'X-Quillstack-Key': key },
        cache: 'no-store',
      });
      if (response.ok && response.body) {
        const reader = response.body.getReader();
        const decoder = new EventStreamDecoder();
        for (;;) {
          const { value, done } = await reader.read();
          if (done) break;
          for (const record of decoder.push(value)) deliverRecord(record);
        }
      }
    } catch {
      /* the host went away or the stream broke: try again below */
    }
    await new Promise((resolve) => setTimeout(resolve, RECONNECT_MS));
  }
}

function ensureEventStream() {
  if (typeof window === 'undefined') return;
  window.__quillstackEvent = deliver;
  if (desktopBridge() || streaming) return;
  const key = hostKey();
  if (key === undefined || typeof fetch === 'undefined' || typeof TextDecoder === 'undefined') return;
  streaming = true;
  void readEventStream(key);
}

export async function listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  ensureEventStream();
  const id = nextListenerId++;
  listeners.set(id, { id, event, handler: handler as EventHandler });
  return () => {
    listeners.delete(id);
  };
}
