// The address rule of rendered notes and of their PDF: icon images stay, everything else must
// be relative or use one of the safe schemes, or it becomes the empty text.
import { defaultUrlTransform } from 'react-markdown';
import { hasIconScheme } from '../../markdown/iconScheme';

export function previewUrlTransform(url: string): string {
  return hasIconScheme(url) ? url : defaultUrlTransform(url);
}
