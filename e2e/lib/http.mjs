// Raw HTTP to the host, with full say over the headers a browser would not let a page set.
import http from 'node:http';

// `answerWithinMs` bounds the silence before the answer: long calls (an update's download and
// install) pass a longer one, as a loaded machine can take many seconds over them.
export function request(port, { method = 'GET', path = '/', headers = {}, body, keepOpen = false, answerWithinMs = 10_000 } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request(
      { host: '127.0.0.1', port, method, path, headers: { Host: `127.0.0.1:${port}`, ...headers } },
      (res) => {
        if (keepOpen) {
          // An event stream never ends: hand back the head and the first chunk, then hang up.
          res.once('data', (chunk) => {
            resolve({ status: res.statusCode, headers: res.headers, body: chunk });
            req.destroy();
          });
          return;
        }
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
      },
    );
    req.on('error', reject);
    req.setTimeout(answerWithinMs, () => req.destroy(new Error(`${method} ${path}: no answer`)));
    if (body !== undefined) req.write(body);
    req.end();
  });
}

export function invokeRequest(host, cmd, args, headers = {}, { answerWithinMs } = {}) {
  return request(host.port, {
    answerWithinMs,
    method: 'POST',
    path: '/__ipc/invoke',
    headers: { 'Content-Type': 'application/json', 'X-Quillstack-Key': host.key, ...headers },
    body: JSON.stringify({ cmd, args }),
  });
}
