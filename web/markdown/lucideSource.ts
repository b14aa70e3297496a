// Reads an icon image source: the icon name, then optional colour and size. A colour that is
// not a CSS colour value gives the default.
import { isCssColorValue } from './cssColor';
import { decodePercentOrKeep, stripIconScheme } from './iconScheme';

export interface LucideSource {
  name: string;
  color: string;
  size: number;
}

const DEFAULT_COLOR = '#c4b5fd';
const MIN_SIZE = 12;
const MAX_SIZE = 48;

export function parseLucideSource(src: string, defaultSize = 16): LucideSource {
  const rest = stripIconScheme(src);
  const cut = rest.indexOf('?');
  const rawName = cut < 0 ? rest : rest.slice(0, cut);
  const params = new URLSearchParams(cut < 0 ? '' : rest.slice(cut + 1));
  const sizeText = params.get('size')?.trim() ?? '';
  const colorText = params.get('color')?.trim() ?? '';
  const size = sizeText === '' ? NaN : Number(sizeText);
  return {
    name: decodePercentOrKeep(rawName.trim()).trim(),
    color: isCssColorValue(colorText) ? colorText : DEFAULT_COLOR,
    size: Number.isFinite(size) ? Math.min(MAX_SIZE, Math.max(MIN_SIZE, size)) : defaultSize,
  };
}
