// One text's vector: the feature-extraction pipeline's own steps for mean pooling and
// normalisation, with the model's per-token output released the moment it is pooled. That output
// is a fresh buffer of tokens x 384 floats (about 0.8 MB for a full note) on every call; left to
// the collector, they held the desktop window's web process 50 to 70 MB higher through a
// catch-up.
import { Tensor, type FeatureExtractionPipeline } from '@huggingface/transformers';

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

/**
 * The mean over the tokens the attention mask keeps, as the runtime's own mean pooling computes
 * it: the same sums in the same order, so the same floats. The runtime's reads the mask's 64-bit
 * integers once per token and dimension, and each read makes a BigInt; in the desktop window's
 * engine each is a heap object, about 200,000 of them for a full note (12 MB), which the worker's
 * collector let pile up by hundreds of megabytes before it ran. Here the mask is read once.
 */
export function meanPool(hidden: Tensor, attentionMask: Tensor): Tensor {
  const [batch, tokens, width] = hidden.dims as [number, number, number];
  const values = hidden.data as Float32Array;
  const mask = attentionMask.data as ArrayLike<bigint | number>;
  const weights = new Float64Array(batch * tokens);
  for (let i = 0; i < weights.length; ++i) weights[i] = Number(mask[i]);
  const pooled = new (values.constructor as Float32ArrayConstructor)(batch * width);
  let out = 0;
  for (let b = 0; b < batch; ++b) {
    const offset = b * width * tokens;
    const maskOffset = b * tokens;
    for (let k = 0; k < width; ++k) {
      let sum = 0;
      let count = 0;
      for (let j = 0; j < tokens; ++j) {
        const weight = weights[maskOffset + j];
        count += weight;
        sum += values[offset + k + j * width] * weight;
      }
      pooled[out++] = sum / count;
    }
  }
  return new Tensor(hidden.type, pooled, [batch, width]);
}

/** The mean-pooled, unit-length vector of `text`, as the pipeline gives it for one text. */
export async function embedText(extractor: EmbeddingModel, text: string): Promise<number[]> {
  const inputs = extractor.tokenizer(text, { padding: true, truncation: true }) as Record<string, Tensor>;
  const outputs = (await (extractor.model as unknown as (inputs: Record<string, Tensor>) => Promise<ModelOutputs>)(inputs)) as ModelOutputs;
  const hidden = outputs.last_hidden_state ?? outputs.logits ?? outputs.token_embeddings;
  if (!hidden) throw new Error('The sentence model gave no per-token output.');
  try {
    const vector = meanPool(hidden, inputs.attention_mask).normalize(2, -1);
    return Array.from(vector.data as Float32Array);
  } finally {
    for (const tensor of Object.values(outputs)) if (tensor) releaseTensor(tensor);
  }
}
