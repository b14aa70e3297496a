// Reads a text/event-stream as its bytes arrive. Both streams the page reads (the loopback
// host's events and the gateway's reply) put one JSON record on each "data:" line, so a record
// is handed on as soon as its line is complete: the gateway does not always end an event with
// a blank line. A line ends at LF (a CR before it is dropped); a lone CR ends nothing.

/** The record of one complete line: undefined for a field other than data, "[DONE]" and broken JSON. */
export function parseDataLine(line: string): unknown {
  const trimmed = line.trim();
  if (!trimmed.startsWith('data:')) return undefined;
  const rest = trimmed.slice('data:'.length).trim();
  if (rest === '' || rest === '[DONE]') return undefined;
  try {
    return JSON.parse(rest) as unknown;
  } catch {
    return undefined;
  }
}

/** Splits arriving bytes into data records; a line still unfinished waits for the next bytes. */
export class EventStreamDecoder {
  private m_text = new TextDecoder('utf-8');
  private m_pending = '';

  /** The records whose lines `bytes` completed, in order. */
  push(bytes: Uint8Array): unknown[] {
    this.m_pending += this.m_text.decode(bytes, { stream: true });
    const records: unknown[] = [];
    let start = 0;
    for (let lf = this.m_pending.indexOf('\n'); lf !== -1; lf = this.m_pending.indexOf('\n', start)) {
      const record = parseDataLine(this.m_pending.slice(start, lf));
      if (record !== undefined) records.push(record);
      start = lf + 1;
    }
    this.m_pending = this.m_pending.slice(start);
    return records;
  }
}
