import { describe, expect, it } from 'vitest';
import { EventStreamDecoder, parseDataLine } from './eventStream';

describe('parseDataLine', () => {
  it.each([
    { line: 'data: {"content":"a"}', value: { content: 'a' } },
    { line: 'data:{"content":"a"}\r', value: { content: 'a' } },
    { line: '   data:  {"content":"a"}  ', value: { content: 'a' } },
    { line: 'data: [DONE]', value: undefined },
    { line: 'data:   ', value: undefined },
    { line: 'event: message', value: undefined },
    { line: ': keep-alive', value: undefined },
    { line: 'id: 4', value: undefined },
    { line: 'data: {broken', value: undefined },
    { line: 'data: null', value: null },
    { line: 'data: 12', value: 12 },
  ])('$line', ({ line, value }) => {
    expect(parseDataLine(line)).toEqual(value);
  });
});

const encoder = new TextEncoder();

// Cuts the encoded text at the given byte offsets.
function cut(text: string, at: number[]): Uint8Array[] {
  const bytes = encoder.encode(text);
  const ends = [...at, bytes.length];
  return ends.map((end, i) => bytes.slice(i === 0 ? 0 : ends[i - 1], end));
}

describe('EventStreamDecoder', () => {
  const host = 'data: {"event":"a","id":1,"payload":"caf\u00e9"}\n\n: ping\n\ndata: {"event":"b","id":2,"payload":null}\n\n';
  const inChar = encoder.encode(host).indexOf(0xc3) + 1;
  const hostRecords = [
    { event: 'a', id: 1, payload: 'caf\u00e9' },
    { event: 'b', id: 2, payload: null },
  ];
  it.each([
    { name: "the host's frames, whole", chunks: [encoder.encode(host)], records: hostRecords },
    // Inside "data:", between the two bytes of "é", and between the two LFs ending a frame.
    { name: "the host's frames, cut anywhere", chunks: cut(host, [3, inChar, host.indexOf('\n') + 1]), records: hostRecords },
    {
      name: 'CRLF line ends and records without a blank line between them',
      chunks: [encoder.encode('data:{"c":"a"}\r\n  data: {"c":"b"}\r\n\r\n')],
      records: [{ c: 'a' }, { c: 'b' }],
    },
    { name: 'an unfinished line waits', chunks: [encoder.encode('data: 1\ndata: 2')], records: [1] },
    { name: 'a lone CR ends no line', chunks: [encoder.encode('data: 1\rdata: 2\n')], records: [] },
    { name: 'broken JSON is passed over and the stream goes on', chunks: [encoder.encode('data: {oops\ndata: [DONE]\ndata: 3\n')], records: [3] },
  ])('$name', ({ chunks, records }) => {
    const decoder = new EventStreamDecoder();
    expect(chunks.flatMap((c) => decoder.push(c))).toEqual(records);
  });

  it('hands on a record as soon as its line is complete', () => {
    const decoder = new EventStreamDecoder();
    expect(decoder.push(encoder.encode('data: {"n":'))).toEqual([]);
    expect(decoder.push(encoder.encode('1}\n'))).toEqual([{ n: 1 }]);
    expect(decoder.push(encoder.encode('\n'))).toEqual([]);
  });
});
