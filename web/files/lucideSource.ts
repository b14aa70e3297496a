// Reads a "lucide:" image source: the icon name, then optional colour and size.

export interface LucideSource {
  name: string;
  color: string;
  size: number;
}

const DEFAULT_COLOR = '#c4b5fd';
const DEFAULT_SIZE = 16;

export function parseLucideSource(src: string): LucideSource {
  const rest = src.trim().replace(/^lucide:(\/\/)?/i, '');
  const [rawName, query = ''] = rest.split('?', 2);
  let name = rawName;
  try {
    name = decodeURIComponent(rawName);
  } catch {
    /* keep the raw name */
  }
  const params = new URLSearchParams(query);
  const size = Number(params.get('size'));
  return {
    name: name.trim(),
    color: params.get('color')?.trim() || DEFAULT_COLOR,
    size: Number.isFinite(size) && size > 0 ? Math.min(48, Math.max(12, size)) : DEFAULT_SIZE,
  };
}
