// The only way the front end reads and writes its settings in web storage. A value kept by an
// earlier build under an earlier key is moved to the current key at its first read.

export function readSetting(key: string, earlierKeys: readonly string[] = []): string | null {
  const current = localStorage.getItem(key);
  if (current !== null) return current;
  for (const earlier of earlierKeys) {
    const value = localStorage.getItem(earlier);
    if (value === null) continue;
    localStorage.setItem(key, value);
    localStorage.removeItem(earlier);
    return value;
  }
  return null;
}

export function writeSetting(key: string, value: string): void {
  localStorage.setItem(key, value);
}
