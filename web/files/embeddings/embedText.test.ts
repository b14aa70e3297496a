import { mean_pooling, Tensor } from '@huggingface/transformers';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { embedText, meanPool, type EmbeddingModel } from './embedText';

// Node 20 has no ArrayBuffer.prototype.transfer; the engines the page runs in do. A stand-in
// records which buffers were released.
const released = new Set<ArrayBuffer>();
let ownTransfer: PropertyDescriptor | undefined;
beforeEach(() => {
  released.clear();
  ownTransfer = Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'transfer');
  Object.defineProperty(ArrayBuffer.prototype, 'transfer', {
    configurable: true,
    value(this: ArrayBuffer, length: number) {
      released.add(this);
      return new ArrayBuffer(length);
    },
  });
});
afterEach(() => {
  if (ownTransfer) Object.defineProperty(ArrayBuffer.prototype, 'transfer', ownTransfer);
  else delete (ArrayBuffer.prototype as { transfer?: unknown }).transfer;
});

// Three tokens of two dimensions, the last one padding.
function modelAnswering(outputs: () => Record<string, Tensor>): EmbeddingModel & { seen: unknown[] } {
  const seen: unknown[] = [];
  const tokenizer = vi.fn((text: string) => {
    seen.push(text);
    return {
      input_ids: new Tensor('int64', new BigInt64Array([1n, 2n, 0n]), [1, 3]),
      attention_mask: new Tensor('int64', new BigInt64Array([1n, 1n, 0n]), [1, 3]),
    };
  });
  const model = vi.fn(async () => outputs());
  return { tokenizer, model, seen } as unknown as EmbeddingModel & { seen: unknown[] };
}

describe('embedText', () => {
  it('gives the mean of the unmasked tokens at unit length and releases every output of the model', async () => {
    const hidden = new Tensor('float32', new Float32Array([1, 2, 3, 4, 100, 100]), [1, 3, 2]);
    const pooler = new Tensor('float32', new Float32Array([7, 7]), [1, 2]);
    const model = modelAnswering(() => ({ last_hidden_state: hidden, pooler_output: pooler }));
    const hiddenBuffer = (hidden.data as Float32Array).buffer as ArrayBuffer;
    const poolerBuffer = (pooler.data as Float32Array).buffer as ArrayBuffer;

    const vector = await embedText(model, 'a note');

    expect(model.seen).toEqual(['a note']);
    const norm = Math.hypot(2, 3);
    expect(vector[0]).toBeCloseTo(2 / norm, 6);
    expect(vector[1]).toBeCloseTo(3 / norm, 6);
    expect(vector).toHaveLength(2);
    expect(released).toEqual(new Set([hiddenBuffer, poolerBuffer]));
  });

  it.each(['logits', 'token_embeddings'])('takes %s when the model names its per-token output so', async (key) => {
    const output = new Tensor('float32', new Float32Array([0, 5, 0, 5, 9, 9]), [1, 3, 2]);
    const vector = await embedText(
      modelAnswering(() => ({ [key]: output })),
      'x',
    );
    expect(vector[0]).toBeCloseTo(0, 6);
    expect(vector[1]).toBeCloseTo(1, 6);
  });

  it('keeps the vector when a buffer cannot be let go of', async () => {
    Object.defineProperty(ArrayBuffer.prototype, 'transfer', {
      configurable: true,
      value() {
        throw new TypeError('Cannot detach this buffer');
      },
    });
    const hidden = new Tensor('float32', new Float32Array([3, 4, 3, 4, 0, 0]), [1, 3, 2]);
    const vector = await embedText(
      modelAnswering(() => ({ last_hidden_state: hidden })),
      'x',
    );
    expect(vector[0]).toBeCloseTo(0.6, 6);
    expect(vector[1]).toBeCloseTo(0.8, 6);
  });

  it('fails plainly when the model gives no per-token output', async () => {
    await expect(
      embedText(
        modelAnswering(() => ({})),
        'x',
      ),
    ).rejects.toThrow('The sentence model gave no per-token output.');
  });
});

describe('meanPool', () => {
  // A small fixed generator, so a failure names the same numbers every run.
  function seeded(seed: number): () => number {
    let state = seed;
    return () => {
      state = (Math.imul(state, 1103515245) + 12345) >>> 0;
      return state / 2 ** 32;
    };
  }

  it.each([
    { batch: 1, tokens: 512, width: 384, padded: 0 },
    { batch: 1, tokens: 37, width: 384, padded: 5 },
    { batch: 2, tokens: 9, width: 16, padded: 3 },
  ])("gives the runtime pooling's floats to the bit ($batch x $tokens x $width, $padded padded)", ({ batch, tokens, width, padded }) => {
    const next = seeded(tokens * width + batch);
    const hidden = new Tensor(
      'float32',
      Float32Array.from({ length: batch * tokens * width }, () => next() * 8 - 4),
      [batch, tokens, width],
    );
    const maskValues = Array.from({ length: batch * tokens }, (_, i) => (i % tokens >= tokens - padded ? 0n : 1n));
    const mask = new Tensor('int64', BigInt64Array.from(maskValues), [batch, tokens]);

    const ours = meanPool(hidden, mask);
    const theirs = mean_pooling(hidden, mask);

    expect(ours.dims).toEqual(theirs.dims);
    expect(Array.from(ours.data as Float32Array)).toEqual(Array.from(theirs.data as Float32Array));
  });

  it('reads each entry of the mask once, not once per dimension', () => {
    const tokens = 64;
    const width = 384;
    const hidden = new Tensor('float32', new Float32Array(tokens * width).fill(0.5), [1, tokens, width]);
    const mask = new Tensor('int64', new BigInt64Array(tokens).fill(1n), [1, tokens]);
    let reads = 0;
    const counted = new Proxy(mask.data as BigInt64Array, {
      get(target, key) {
        if (typeof key === 'string' && /^\d+$/.test(key)) reads += 1;
        const value = Reflect.get(target, key, target) as unknown;
        return typeof value === 'function' ? (value as (...args: unknown[]) => unknown).bind(target) : value;
      },
    });
    Object.defineProperty(mask, 'data', { value: counted });

    const pooled = meanPool(hidden, mask);

    expect(reads).toBe(tokens);
    expect(Array.from(pooled.data as Float32Array)).toEqual(new Array(width).fill(0.5));
  });
});
