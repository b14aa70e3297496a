export interface KeyChord {
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  code: string;
  key: string;
}

/** Ctrl or Meta with Shift and Space opens quick capture. */
export function isQuickCaptureChord(event: KeyChord): boolean {
  return (event.ctrlKey || event.metaKey) && event.shiftKey && (event.code === 'Space' || event.key === ' ');
}
