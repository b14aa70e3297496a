// One text's vector: the feature-extraction pipeline's own steps for mean pooling and
// normalisation, with the model's per-token output released the moment it is pooled. That output
// is a fresh buffer of tokens x 384 floats (about 0.8 MB for a full note) on every call; left to
// the collector, they held the desktop window's web process 50 to 70 MB higher through a
// catch-up.
import { mean_pooling, type FeatureExtractionPipeline, type Tensor } from '@huggingface/transformers';

/** What of the loaded pipeline a text's embedding uses. */
export type EmbeddingModel = Pick<FeatureExtractionPipeline, 'tokenizer' | 'model'>;

type ModelOutputs = Record<string, Tensor | undefined>;

/** Frees a tensor's memory now: its buffer is detached, so every view of it reads as empty. */
export function releaseTensor(tensor: Tensor): void {
  if (tensor.location !== 'cpu') return;
  const data = tensor.data as ArrayBufferView;
  const buffer = data.buffer as ArrayBuffer & { transfer?: (length: number) => ArrayBuffer; detached?: boolean };
  if (!(buffer instanceof ArrayBuffer) || typeof buffer.transfer !== 'function' || buffer.detached) return;
  try {
    buffer.transfer(0);
  } catch {
    // A buffer the engine will not let go of (a WebAssembly heap's) is left to the collector.
  }
}

/** The mean-pooled, unit-length vector of `text`, as the pipeline gives it for one text. */
export async function embedText(extractor: EmbeddingModel, text: string): Promise<number[]> {
  const inputs = extractor.tokenizer(text, { padding: true, truncation: true }) as Record<string, Tensor>;
  const outputs = (await (extractor.model as unknown as (inputs: Record<string, Tensor>) => Promise<ModelOutputs>)(inputs)) as ModelOutputs;
  const hidden = outputs.last_hidden_state ?? outputs.logits ?? outputs.token_embeddings;
  if (!hidden) throw new Error('The sentence model gave no per-token output.');
  try {
    const vector = mean_pooling(hidden, inputs.attention_mask).normalize(2, -1);
    return Array.from(vector.data as Float32Array);
  } finally {
    for (const tensor of Object.values(outputs)) if (tensor) releaseTensor(tensor);
  }
}
