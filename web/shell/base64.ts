// Bytes as base64 text, the form the file-writing command takes for anything larger than a few
// bytes (a third of the size of a JSON array of numbers). Done in slices: one spread of a long
// array would overflow the call stack.
export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  const step = 0x8000;
  for (let i = 0; i < bytes.length; i += step) binary += String.fromCharCode(...bytes.subarray(i, i + step));
  return btoa(binary);
}

export function textToBase64(text: string): string {
  return bytesToBase64(new TextEncoder().encode(text));
}
