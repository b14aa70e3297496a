// The sidebar's width: dragged on the separator between the sidebar and the viewer, or moved with
// the arrow keys while the separator has the focus. The width the user chose is kept in the
// settings, so the next start shows it again; a narrow window shows less of it, never leaving the
// viewer too little room, and a wider window shows the chosen width again.
import { useEffect, useState, type KeyboardEvent, type PointerEvent, type RefObject } from 'react';
import { SETTING } from '../../shell/settings/settingKeys';
import { readSetting, writeSetting } from '../../shell/settings/settingsStorage';

export const SIDEBAR_MIN_PX = 260;
export const SIDEBAR_MAX_PX = 560;
export const SIDEBAR_DEFAULT_PX = 320;
/** What the viewer keeps beside the sidebar at the least. */
export const VIEWER_MIN_PX = 360;
/** One arrow key's step; with Shift, a larger one. */
export const SIDEBAR_KEY_STEP_PX = 16;
export const SIDEBAR_KEY_BIG_STEP_PX = 64;

/** The widest the sidebar may be in a workspace `workspaceWidth` wide. */
export function sidebarMaxFor(workspaceWidth: number): number {
  return Math.max(SIDEBAR_MIN_PX, Math.min(SIDEBAR_MAX_PX, Math.floor(workspaceWidth - VIEWER_MIN_PX)));
}

/** `width` kept between the least width and the widest the workspace allows. */
export function clampSidebarWidth(width: number, workspaceWidth: number): number {
  return Math.min(sidebarMaxFor(workspaceWidth), Math.max(SIDEBAR_MIN_PX, Math.round(width)));
}

/** The kept width, when the settings hold a usable one; the default otherwise. */
export function readSidebarWidth(): number {
  let stored: string | null = null;
  try {
    stored = readSetting(SETTING.filesSidebarWidth.key, SETTING.filesSidebarWidth.earlierKeys);
  } catch {
    return SIDEBAR_DEFAULT_PX;
  }
  const n = stored === null || stored.trim() === '' ? NaN : Number(stored);
  return Number.isFinite(n) ? Math.min(SIDEBAR_MAX_PX, Math.max(SIDEBAR_MIN_PX, Math.round(n))) : SIDEBAR_DEFAULT_PX;
}

function keepSidebarWidth(width: number): void {
  try {
    writeSetting(SETTING.filesSidebarWidth.key, String(width));
  } catch {
    // Without web storage the width lasts until the page closes.
  }
}

/** The width a key moves the separator to, or null for a key the separator leaves alone. */
export function sidebarWidthForKey(key: string, shift: boolean, width: number, max: number): number | null {
  const step = shift ? SIDEBAR_KEY_BIG_STEP_PX : SIDEBAR_KEY_STEP_PX;
  switch (key) {
    case 'ArrowLeft':
      return Math.max(SIDEBAR_MIN_PX, width - step);
    case 'ArrowRight':
      return Math.min(max, width + step);
    case 'Home':
      return SIDEBAR_MIN_PX;
    case 'End':
      return max;
    default:
      return null;
  }
}

function useWindowWidth(): number {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return width;
}

export interface SidebarResize {
  /** The width shown. */
  sidebarWidth: number;
  /** The widest the window allows now. */
  sidebarMaxWidth: number;
  startResize(event: PointerEvent<HTMLElement>): void;
  resizeByKey(event: KeyboardEvent<HTMLElement>): void;
}

export function useSidebarResize(workspaceRef: RefObject<HTMLElement | null>): SidebarResize {
  const [chosen, setChosen] = useState(readSidebarWidth);
  const windowWidth = useWindowWidth();
  // The workspace fills the window's width.
  const max = sidebarMaxFor(windowWidth);
  const sidebarWidth = Math.min(max, chosen);

  const choose = (width: number) => {
    setChosen(width);
    keepSidebarWidth(width);
  };

  const startResize = (e: PointerEvent<HTMLElement>) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const left = workspaceRef.current?.getBoundingClientRect().left ?? 0;
    const room = window.innerWidth;
    let last: number | null = null;
    const move = (ev: globalThis.PointerEvent) => {
      last = clampSidebarWidth(ev.clientX - left, room);
      setChosen(last);
    };
    const end = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', end);
      window.removeEventListener('pointercancel', end);
      if (last !== null) keepSidebarWidth(last);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', end);
    window.addEventListener('pointercancel', end);
  };

  const resizeByKey = (e: KeyboardEvent<HTMLElement>) => {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    const next = sidebarWidthForKey(e.key, e.shiftKey, sidebarWidth, max);
    if (next === null) return;
    e.preventDefault();
    choose(next);
  };

  return { sidebarWidth, sidebarMaxWidth: max, startResize, resizeByKey };
}
