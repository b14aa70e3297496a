// The display form of a Windows path: the extended-length prefix the file APIs hand back is left out.
const EXTENDED_UNC_PREFIX = '\\\\?\\UNC\\';
const EXTENDED_PREFIX = '\\\\?\\';

export function stripExtendedPathPrefix(path: string): string {
  const text = path.trim();
  if (text.startsWith(EXTENDED_UNC_PREFIX)) return '\\\\' + text.slice(EXTENDED_UNC_PREFIX.length);
  if (text.startsWith(EXTENDED_PREFIX)) return text.slice(EXTENDED_PREFIX.length);
  return text;
}
