import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../shell/settings/buildSettings', () => ({
  buildSettings: { GATEWAY_URL: 'https://gw.example.test//' },
}));

const {
  GatewaySummaryError,
  GATEWAY_CUT_OFF_MESSAGE,
  GATEWAY_UNREACHABLE_MESSAGE,
  gatewayBaseUrlFrom,
  gatewayChatRequestJson,
  gatewayErrorFromStatus,
  readGatewayErrorText,
  requestGatewaySummary,
  SUMMARY_UNREADABLE_MESSAGE,
  SESSION_REFUSED_LINE,
  streamGatewayChat,
} = await import('./gatewayClient');

const encoder = new TextEncoder();

type Step = Uint8Array | { fail: Error } | { wait: Promise<void> };

/** A reply body that hands out the given byte chunks, failing or pausing where the script says. */
function scriptedBody(steps: Step[]): { stream: ReadableStream<Uint8Array>; cancelled: () => boolean } {
  let i = 0;
  let cancelled = false;
  const stream = new ReadableStream<Uint8Array>({
    async pull(controller) {
      for (;;) {
        if (i >= steps.length) return controller.close();
        const step = steps[i++];
        if (ArrayBuffer.isView(step)) return controller.enqueue(step as Uint8Array);
        if ('fail' in step) return controller.error(step.fail);
        await step.wait;
      }
    },
    cancel() {
      cancelled = true;
    },
  });
  return { stream, cancelled: () => cancelled };
}

/** Byte chunks of `text` cut at the given byte offsets. */
function cutBytes(text: string, offsets: number[]): Uint8Array[] {
  const bytes = encoder.encode(text);
  const chunks: Uint8Array[] = [];
  let from = 0;
  for (const to of [...offsets, bytes.length]) {
    chunks.push(bytes.slice(from, to));
    from = to;
  }
  return chunks;
}

function recorder() {
  const log: unknown[][] = [];
  return {
    log,
    callbacks: {
      onWebSearch: (e: unknown) => log.push(['webSearch', e]),
      onReasoningDelta: (t: string) => log.push(['reasoning', t]),
      onDelta: (t: string) => log.push(['delta', t]),
      onDone: (u: unknown) => log.push(['done', u]),
      onError: (e: { message: string }) => log.push(['error', e.message]),
    },
  };
}

const chatBody = { messages: [{ role: 'user' as const, content: 'hi' }], mode: 'general', chatId: 'c1', webSearch: 'auto' as const };

async function runStream(response: Response | Promise<Response>, controller = new AbortController()) {
  const fetchMock = vi.fn(() => Promise.resolve(response));
  vi.stubGlobal('fetch', fetchMock);
  const { log, callbacks } = recorder();
  await streamGatewayChat({ accessToken: 'tok', body: chatBody, signal: controller.signal, ...callbacks });
  return { log, fetchMock };
}

const sse = (steps: Step[]) => new Response(scriptedBody(steps).stream, { status: 200 });
const data = (o: unknown) => `data: ${JSON.stringify(o)}\n`;

afterEach(() => vi.unstubAllGlobals());

describe('streamGatewayChat reading the stream', () => {
  const helloThenDone = data({ content: 'Hel' }) + data({ content: 'lo' }) + 'data: [DONE]\n';
  it.each([
    {
      name: 'deltas then [DONE] and the end',
      chunks: [encoder.encode(helloThenDone)],
      log: [
        ['delta', 'Hel'],
        ['delta', 'lo'],
        ['done', undefined],
      ],
    },
    {
      name: 'the same cut inside lines',
      chunks: cutBytes(helloThenDone, [3, 9, 25, 26]),
      log: [
        ['delta', 'Hel'],
        ['delta', 'lo'],
        ['done', undefined],
      ],
    },
    {
      name: 'CRLF ends, no blank after data:, blanks before it',
      chunks: [encoder.encode('data:{"content":"a"}\r\n  data: {"content":"b"}\r\n\r\n')],
      log: [
        ['delta', 'a'],
        ['delta', 'b'],
        ['done', undefined],
      ],
    },
    {
      name: 'a character split between chunks',
      chunks: cutBytes(data({ content: 'é😀x' }), [16, 19]),
      log: [
        ['delta', 'é😀x'],
        ['done', undefined],
      ],
    },
    {
      name: 'reasoning, content, done with usage in one object; later lines unread',
      chunks: [encoder.encode(data({ reasoning: 'r', content: 'c', done: true, usage: { t: 3 } }) + data({ content: 'late' }))],
      log: [
        ['reasoning', 'r'],
        ['delta', 'c'],
        ['done', { t: 3 }],
      ],
    },
    {
      name: 'empty pieces call nothing; done as text does not end',
      chunks: [encoder.encode(data({ content: '', reasoning: '' }) + data({ done: 'true' }) + data({ content: 'x' }))],
      log: [
        ['delta', 'x'],
        ['done', undefined],
      ],
    },
    {
      name: 'an unfinished last line is dropped',
      chunks: [encoder.encode(data({ content: 'a' }) + 'data: {"content":"lost"}')],
      log: [
        ['delta', 'a'],
        ['done', undefined],
      ],
    },
    {
      name: 'event and comment lines, non-objects and broken JSON are skipped',
      chunks: [encoder.encode('event: x\n: hi\ndata: 5\ndata: "s"\ndata: [1]\ndata: {oops\n' + data({ content: 'ok' }))],
      log: [
        ['delta', 'ok'],
        ['done', undefined],
      ],
    },
    {
      name: 'web search events pass unchanged; a null one is skipped',
      chunks: [encoder.encode(data({ webSearch: { status: 'querying', query: 'q' } }) + data({ webSearch: null }))],
      log: [
        ['webSearch', { status: 'querying', query: 'q' }],
        ['done', undefined],
      ],
    },
    {
      name: 'a lone CR does not end a line',
      chunks: [encoder.encode('data: {"content":"a"}\rdata: {"content":"b"}\n')],
      log: [['done', undefined]],
    },
    {
      name: 'done with a non-object usage',
      chunks: [encoder.encode(data({ done: true, usage: 7 }))],
      log: [['done', undefined]],
    },
  ])('$name', async ({ chunks, log }) => {
    const { log: got } = await runStream(sse(chunks));
    expect(got).toEqual(log);
  });

  it('sends the exact headers and the body keys in order', async () => {
    const { fetchMock } = await runStream(sse([encoder.encode(data({ done: true }))]));
    const [url, init] = fetchMock.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe('https://gw.example.test/v1/chat');
    expect(init.method).toBe('POST');
    expect(init.headers).toEqual({ 'Content-Type': 'application/json', Accept: 'text/event-stream', Authorization: 'Bearer tok' });
    expect(Object.keys(JSON.parse(init.body as string))).toEqual(['messages', 'mode', 'chatId', 'webSearch']);
  });

  it('a read failure is told as a connection lost mid-reply, after the deltas before it', async () => {
    const { log } = await runStream(sse([encoder.encode(data({ content: 'a' })), { fail: new TypeError('network error') }]));
    expect(log).toEqual([
      ['delta', 'a'],
      ['error', GATEWAY_CUT_OFF_MESSAGE],
    ]);
  });

  it.each(['Failed to fetch', 'NetworkError when attempting to fetch resource.', 'Load failed'])(
    'a connection failure ("%s") is told in the same sentence of ours',
    async (platformText) => {
      const { log } = await runStream(Promise.reject(new TypeError(platformText)));
      expect(log).toEqual([['error', 'Could not reach the AI service. Check your connection and try again.']]);
    },
  );

  it('a reply without a body', async () => {
    const { log } = await runStream(new Response(null, { status: 200 }));
    expect(log).toEqual([['error', 'No response body from gateway.']]);
  });

  it('a failed status reports the mapped message', async () => {
    const { log } = await runStream(new Response('{"error":{"message":"Upstream down"}}', { status: 500 }));
    expect(log).toEqual([['error', 'Chat failed (HTTP 500): Upstream down']]);
  });
});

describe('streamGatewayChat aborted', () => {
  const abortError = () => new DOMException('The operation was aborted.', 'AbortError');

  it('while the POST is pending: no callback', async () => {
    const controller = new AbortController();
    vi.stubGlobal('fetch', (_u: string, init: RequestInit) => new Promise((_r, reject) => init.signal!.addEventListener('abort', () => reject(abortError()))));
    const { log, callbacks } = recorder();
    const done = streamGatewayChat({ accessToken: 't', body: chatBody, signal: controller.signal, ...callbacks });
    controller.abort();
    await done;
    expect(log).toEqual([]);
  });

  it('while the stream is read: the deltas before it and nothing after', async () => {
    const controller = new AbortController();
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    const body = scriptedBody([encoder.encode(data({ content: 'a' })), { wait: held }, { fail: abortError() }]);
    const pending = runStream(new Response(body.stream, { status: 200 }), controller);
    await new Promise((r) => setTimeout(r, 5));
    controller.abort();
    release();
    const { log } = await pending;
    expect(log).toEqual([['delta', 'a']]);
  });

  it('after done the rest of the body is let go, not read', async () => {
    const body = scriptedBody([encoder.encode(data({ done: true })), encoder.encode(data({ content: 'late' }))]);
    const { log } = await runStream(new Response(body.stream, { status: 200 }));
    expect(log).toEqual([['done', undefined]]);
    expect(body.cancelled()).toBe(true);
  });

  it('from inside a callback: the rest of the chunk is not delivered', async () => {
    const controller = new AbortController();
    vi.stubGlobal('fetch', () => Promise.resolve(sse([encoder.encode(data({ content: 'a' }) + data({ content: 'b' }))])));
    const log: string[] = [];
    await streamGatewayChat({
      accessToken: 't',
      body: chatBody,
      signal: controller.signal,
      onDelta: (t) => {
        log.push(t);
        controller.abort();
      },
      onDone: () => log.push('done'),
      onError: () => log.push('error'),
    });
    expect(log).toEqual(['a']);
  });

  it('while an error body is read: no callback', async () => {
    const controller = new AbortController();
    const response = new Response('late', { status: 500 });
    vi.stubGlobal('fetch', () => {
      controller.abort();
      return Promise.resolve(response);
    });
    const { log, callbacks } = recorder();
    await streamGatewayChat({ accessToken: 't', body: chatBody, signal: controller.signal, ...callbacks });
    expect(log).toEqual([]);
  });
});

describe('gatewayErrorFromStatus', () => {
  const html = `  <html>${'x'.repeat(400)}</html>`;
  it.each([
    { status: 500, body: '{"error":{"message":"Upstream down"}}', message: 'Chat failed (HTTP 500): Upstream down' },
    { status: 500, body: '{"detail":"x"}', message: 'Chat failed (HTTP 500).' },
    { status: 500, body: html, message: 'The AI service answered with an error page (HTTP 500).' },
    { status: 504, body: '<!DOCTYPE html><title>Gateway Timeout</title>', message: 'The AI service answered with an error page (HTTP 504).' },
    { status: 413, body: html, message: 'Attached vault context is too large. Remove some files or use smaller notes (see size limits in Help).' },
    { status: 400, body: html, message: 'Request was rejected (invalid input).' },
    { status: 418, body: '{"message":"short"}', message: 'Chat failed (HTTP 418): short' },
    { status: 429, body: '{"error":"slow down"}', message: 'Chat failed (HTTP 429): slow down' },
    { status: 413, body: '', message: 'Attached vault context is too large. Remove some files or use smaller notes (see size limits in Help).' },
    { status: 413, body: '{"message":"too big"}', message: 'too big' },
    { status: 400, body: '   ', message: 'Request was rejected (invalid input).' },
    { status: 400, body: 'bad field', message: 'bad field' },
    { status: 502, body: '{"message":"ignored"}', message: 'AI service temporarily unavailable.' },
    { status: 503, body: 'anything', message: 'AI service temporarily unavailable.' },
  ])('$status with $body', ({ status, body, message }) => {
    expect(gatewayErrorFromStatus(status, body)).toEqual({ kind: 'generic', message });
  });

  it('401 says in plain words what to do, with nothing of the gateway, the token or its answer', () => {
    const error = gatewayErrorFromStatus(401, '{"message":"jwt verification failed for HS256"}');
    expect(error).toEqual({ kind: 'generic', message: SESSION_REFUSED_LINE, sessionRefused: true });
    expect(SESSION_REFUSED_LINE).not.toMatch(/HTTP|gateway|token|JWKS|HS256|ES256/);
  });

  it('the cut of an error page never splits a surrogate pair', () => {
    const text = `${'a'.repeat(239)}😀tail`;
    expect(readGatewayErrorText(text)).toBe('a'.repeat(239));
  });
});

describe('gatewayBaseUrlFrom', () => {
  it.each([
    { raw: ' https://gw.example.test/// ', base: 'https://gw.example.test' },
    { raw: 'http://127.0.0.1:47813/', base: 'http://127.0.0.1:47813' },
    { raw: 'http://localhost:8787', base: 'http://localhost:8787' },
  ])('$raw is accepted', ({ raw, base }) => {
    expect(gatewayBaseUrlFrom(raw)).toBe(base);
  });

  it.each([
    { raw: '  ', words: /^Chat is not available in this build\.$/ },
    { raw: '/gateway/', words: /^Chat is not available in this build: it was made for the development server\.$/ },
    { raw: 'http://gw.example.test', words: /not secure/ },
    { raw: 'ftp://gw.example.test', words: /not secure/ },
    { raw: 'https://user:pw@gw.example.test', words: /not secure/ },
    { raw: 'gw.example.test', words: /not secure/ },
  ])('$raw is refused in words for the user, naming no build setting', ({ raw, words }) => {
    expect(() => gatewayBaseUrlFrom(raw)).toThrow(words);
    expect(() => gatewayBaseUrlFrom(raw)).not.toThrow(/VITE_|GATEWAY_URL|\.env/);
  });
});

describe('gatewayChatRequestJson', () => {
  it('leaves out an empty tone and an empty context, keeps false web search', () => {
    const json = gatewayChatRequestJson({ ...chatBody, tone: '', injectContext: { files: [] }, webSearch: false });
    expect(json).toBe('{"messages":[{"role":"user","content":"hi"}],"mode":"general","chatId":"c1","webSearch":false}');
  });
  it('writes every key in order when all are given', () => {
    const json = gatewayChatRequestJson({ ...chatBody, tone: 'T', injectContext: { files: [{ title: 'a', content: 'b', category: '' }] } });
    expect(Object.keys(JSON.parse(json))).toEqual(['messages', 'mode', 'chatId', 'tone', 'injectContext', 'webSearch']);
  });
});

describe('requestGatewaySummary', () => {
  let lastBody: unknown;
  let reply: () => Response | Promise<Response>;
  beforeEach(() => {
    vi.stubGlobal('fetch', (_url: string, init: RequestInit) => {
      lastBody = JSON.parse(init.body as string);
      return Promise.resolve(reply());
    });
  });
  const base = { accessToken: 't', kind: 'vault_export' as const, chatId: 'c', messages: [{ role: 'user' as const, content: 'm' }] };

  it.each([
    { name: 'taxonomy without classify', extra: { taxonomy: [{ label: 'A', tags: [] }] }, keys: ['kind', 'chatId', 'messages'] },
    { name: 'classify with an empty taxonomy', extra: { classify: true, taxonomy: [] }, keys: ['kind', 'chatId', 'messages', 'classify'] },
    { name: 'blank tone', extra: { tone: ' \n ' }, keys: ['kind', 'chatId', 'messages'] },
    {
      name: 'everything',
      extra: { tone: ' T ', classify: true, taxonomy: [{ label: 'A', tags: ['x'] }] },
      keys: ['kind', 'chatId', 'messages', 'tone', 'classify', 'taxonomy'],
    },
  ])('body: $name', async ({ extra, keys }) => {
    reply = () => Response.json({ markdown: 'x' });
    await requestGatewaySummary({ ...base, ...extra });
    expect(Object.keys(lastBody as object)).toEqual(keys);
    if (keys.includes('tone')) expect((lastBody as { tone: string }).tone).toBe('T');
  });

  it.each([
    { name: 'trimmed markdown', json: { markdown: '\n  # Head  \n\n', usage: { n: 1 } }, result: { markdown: '# Head', usage: { n: 1 } } },
    {
      name: 'text tags kept',
      json: { markdown: 'm', classification: { categoryLabel: ' Cat ', isNewCategory: true, tags: [1, 'a'] } },
      result: { markdown: 'm', usage: undefined, classification: { categoryLabel: ' Cat ', isNewCategory: true, tags: ['a'] } },
    },
    {
      name: 'classification without isNewCategory',
      json: { markdown: 'm', classification: { categoryLabel: 'C', tags: [] } },
      result: { markdown: 'm', usage: undefined },
    },
  ])('reply: $name', async ({ json, result }) => {
    reply = () => Response.json(json);
    expect(await requestGatewaySummary(base)).toEqual(result);
  });

  it.each([
    { name: 'blank markdown', respond: () => Response.json({ markdown: '  ' }), message: 'Summary response was empty.', summaryError: true },
    { name: 'missing markdown', respond: () => Response.json({}), message: 'Summary response was empty.', summaryError: true },
    { name: 'HTTP 500 text', respond: () => new Response('boom', { status: 500 }), message: 'Chat failed (HTTP 500): boom', summaryError: true },
    { name: 'network', respond: () => Promise.reject(new TypeError('Failed to fetch')), message: GATEWAY_UNREACHABLE_MESSAGE, summaryError: true },
    { name: 'an HTML page', respond: () => new Response('<html><body>Sign in</body></html>'), message: SUMMARY_UNREADABLE_MESSAGE, summaryError: true },
    { name: 'a JSON list', respond: () => new Response('[1]'), message: SUMMARY_UNREADABLE_MESSAGE, summaryError: true },
  ])('failure: $name', async ({ respond, message, summaryError }) => {
    reply = respond;
    const failure = await requestGatewaySummary(base).catch((e: unknown) => e);
    expect(failure instanceof GatewaySummaryError).toBe(summaryError);
    if (summaryError) {
      expect((failure as InstanceType<typeof GatewaySummaryError>).name).toBe('GatewaySummaryError');
      expect((failure as InstanceType<typeof GatewaySummaryError>).httpError).toEqual({ kind: 'generic', message });
    } else expect((failure as Error).message).toMatch(message);
  });

  it('passes an abort on unchanged', async () => {
    const abort = new DOMException('aborted', 'AbortError');
    const controller = new AbortController();
    controller.abort();
    reply = () => Promise.reject(abort);
    await expect(requestGatewaySummary({ ...base, signal: controller.signal })).rejects.toBe(abort);
  });
});
