// The embedding worker: loads the sentence model once and answers each {id, text} with a
// mean-pooled, unit-length vector (embedText.ts), so the page's own thread never runs the model.
import { env, pipeline, type FeatureExtractionPipeline } from '@huggingface/transformers';
import ortFactoryUrl from '../../node_modules/onnxruntime-web/dist/ort-wasm-simd-threaded.mjs?url';
import ortWasmUrl from '../../node_modules/onnxruntime-web/dist/ort-wasm-simd-threaded.wasm?url';
import { embeddingModelSettingsFrom } from './embeddingModelSettings';
import { embedText } from './embedText';
import { MODEL_HOST_UNREACHABLE_TEXT } from './embeddingTexts';

const settings = embeddingModelSettingsFrom(import.meta.env);

env.allowLocalModels = false;
if (settings.host) env.remoteHost = settings.host;
// The revision goes into the path template: the runtime's pipeline asks for some files
// without passing its revision option on.
env.remotePathTemplate = `{model}/resolve/${encodeURIComponent(settings.revision)}/`;
// The runtime's WebAssembly files ship with the program and are served from its own origin;
// nothing the worker runs is fetched from elsewhere.
env.useWasmCache = false;
const onnx = env.backends.onnx as { wasm?: { wasmPaths?: unknown; proxy?: boolean; numThreads?: number } };
if (onnx.wasm) {
  // The page runs several of these workers side by side and says how many threads each gets
  // before its first text; one unless told otherwise.
  onnx.wasm.numThreads = 1;
  onnx.wasm.wasmPaths = {
    mjs: new URL(ortFactoryUrl, self.location.href).href,
    wasm: new URL(ortWasmUrl, self.location.href).href,
  };
}

// A fetch that cannot reach the host rejects with the engine's own word for it ("Failed to fetch",
// "Load failed"), which tells the user nothing; an answer from the host, even an error status,
// keeps the runtime's own message naming the file.
const ownFetch = globalThis.fetch.bind(globalThis);
env.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
  try {
    return await ownFetch(input, init);
  } catch {
    throw new Error(MODEL_HOST_UNREACHABLE_TEXT);
  }
};

interface ProgressEvent {
  status?: string;
  progress?: number;
  file?: string;
}

let extractorPromise: Promise<FeatureExtractionPipeline> | null = null;

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

function getExtractor(): Promise<FeatureExtractionPipeline> {
  if (!extractorPromise) {
    extractorPromise = pipeline('feature-extraction', settings.modelId, {
      device: 'wasm',
      progress_callback: (event: ProgressEvent) => {
        self.postMessage({
          type: 'modelProgress',
          progress: typeof event.progress === 'number' ? event.progress : 0,
          status: typeof event.status === 'string' ? event.status : '',
          file: typeof event.file === 'string' ? event.file : '',
        });
      },
    }) as Promise<FeatureExtractionPipeline>;
    extractorPromise.then(
      () => self.postMessage({ type: 'modelReady' }),
      (error: unknown) => {
        // A failed load is tried again by the next request, so a connection that comes back
        // serves the page without a reload; the requests already waiting share this failure.
        extractorPromise = null;
        self.postMessage({ type: 'modelError', error: messageOf(error) });
      },
    );
  }
  return extractorPromise;
}

type Request = { type: 'threads'; count: number } | { type: 'load' } | { type?: undefined; id: number; text: string };

self.addEventListener('message', (event: MessageEvent<Request>) => {
  const data = event.data;
  if (data.type === 'threads') {
    // Only a session not yet made takes the count; the page sends it first.
    if (onnx.wasm && !extractorPromise) onnx.wasm.numThreads = data.count;
    return;
  }
  if (data.type === 'load') {
    // The page makes the session ahead of its first text; that text then waits for this same load,
    // and a failure reaches the page as modelError.
    getExtractor().catch(() => undefined);
    return;
  }
  const { id, text } = data;
  void (async () => {
    try {
      const extractor = await getExtractor();
      self.postMessage({ id, embedding: await embedText(extractor, text) });
    } catch (error) {
      self.postMessage({ id, error: messageOf(error) });
    }
  })();
});
