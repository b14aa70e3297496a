// The toolbar's overflow menu: the formatting buttons that did not fit on the row, as a menu
// under the "More formatting" button. Enter, Space or the down arrow on the button open it with
// the first item focused (the up arrow with the last); the arrows, Home and End move; Enter or a
// click runs an item and closes the menu; Escape closes it and gives the focus back to the
// button, Tab closes it and moves on from the button; a press outside closes it.
import { MoreHorizontal } from 'lucide-react';
import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useAnchoredPlace } from '../../shell/window/stayInWindow';
import type { EditName } from './editorEdits';

export const MORE_FORMATTING_LABEL = 'More formatting';

/** One entry of the toolbar's row: a formatting button, the icon chooser's button, or a group separator. */
export type ToolbarItem = { kind: 'edit'; label: string; edit: EditName; shortcut?: string; glyph: ReactNode } | { kind: 'icon' } | { kind: 'separator' };

export interface ToolbarOverflowMenuProps {
  modifier: string;
  /** The items that did not fit, separators between groups included. */
  items: readonly ToolbarItem[];
  iconLabel: string;
  iconGlyph: ReactNode;
  onEdit(edit: EditName): void;
  onIconChooser(): void;
}

export function ToolbarOverflowMenu({ modifier, items, iconLabel, iconGlyph, onEdit, onIconChooser }: ToolbarOverflowMenuProps) {
  const menuId = useId();
  const [open, setOpen] = useState<null | 'first' | 'last'>(null);
  const [button, setButton] = useState<HTMLButtonElement | null>(null);
  const menu = useRef<HTMLDivElement>(null);
  const place = useAnchoredPlace(menu, button, open ? menuId : null);

  const close = (refocus: boolean) => {
    setOpen(null);
    if (refocus) button?.focus();
  };

  const placed = place !== null;
  useEffect(() => {
    if (!open || !placed) return;
    const entries = [...(menu.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
    (open === 'first' ? entries[0] : entries.at(-1))?.focus();
  }, [open, placed]);

  // A press anywhere but on the menu or its button closes it.
  useEffect(() => {
    if (!open) return;
    const onPointer = (e: PointerEvent) => {
      const target = e.target as Node;
      if (!menu.current?.contains(target) && !button?.contains(target)) setOpen(null);
    };
    window.addEventListener('pointerdown', onPointer, true);
    return () => window.removeEventListener('pointerdown', onPointer, true);
  }, [open, button]);

  const onButtonKey = (e: KeyboardEvent<HTMLButtonElement>) => {
    if (e.key === 'ArrowDown' || e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      setOpen('first');
    } else if (e.key === 'ArrowUp') {
      e.preventDefault();
      setOpen('last');
    }
  };

  const onMenuKey = (e: KeyboardEvent<HTMLDivElement>) => {
    const entries = [...(menu.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
    const at = entries.indexOf(document.activeElement as HTMLElement);
    let next: number | null = null;
    if (e.key === 'ArrowDown') next = (at + 1) % entries.length;
    else if (e.key === 'ArrowUp') next = at <= 0 ? entries.length - 1 : at - 1;
    else if (e.key === 'Home') next = 0;
    else if (e.key === 'End') next = entries.length - 1;
    else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      close(true);
      return;
    } else if (e.key === 'Tab') {
      // The focus goes back to the button first, so the browser's own Tab moves on from there.
      close(true);
      return;
    } else return;
    e.preventDefault();
    entries[next]?.focus();
  };

  // An edit puts the focus back in the editor itself; the icon chooser opens beside this button,
  // which then holds the focus that Escape in the chooser gives back.
  const run = (action: () => void, refocus: boolean) => {
    close(refocus);
    action();
  };

  const entry = (key: number, label: string, glyph: ReactNode, shortcut: string | undefined, action: () => void, refocus = false) => (
    <button key={key} type="button" role="menuitem" tabIndex={-1} className="qv-menu-item qv-toolbar-menu-item" onClick={() => run(action, refocus)}>
      <span className="qv-toolbar-menu-glyph" aria-hidden="true">
        {glyph}
      </span>
      <span className="qv-toolbar-menu-label">{label}</span>
      {shortcut ? (
        <span className="qv-toolbar-menu-shortcut" aria-hidden="true">
          {modifier}
          {shortcut}
        </span>
      ) : null}
    </button>
  );

  const host = button?.closest('.app-shell') ?? document.body;
  return (
    <>
      <button
        ref={setButton}
        type="button"
        className="qv-toolbar-button"
        title={MORE_FORMATTING_LABEL}
        aria-label={MORE_FORMATTING_LABEL}
        aria-haspopup="menu"
        aria-expanded={open !== null}
        aria-controls={open ? menuId : undefined}
        onClick={() => setOpen((o) => (o ? null : 'first'))}
        onKeyDown={onButtonKey}
      >
        <MoreHorizontal size={15} aria-hidden="true" />
      </button>
      {open
        ? createPortal(
            <div
              ref={menu}
              id={menuId}
              role="menu"
              aria-label={MORE_FORMATTING_LABEL}
              className="qv-menu qv-toolbar-menu layer-120"
              style={place ? { left: place.left, top: place.top, maxHeight: place.maxHeight } : { visibility: 'hidden', left: 0, top: 0 }}
              onKeyDown={onMenuKey}
            >
              {items.map((item, i) => {
                if (item.kind === 'separator') return <div key={i} className="qv-menu-separator" role="separator" />;
                if (item.kind === 'icon') return entry(i, `${iconLabel}…`, iconGlyph, undefined, onIconChooser, true);
                return entry(i, item.label, item.glyph, item.shortcut, () => onEdit(item.edit));
              })}
            </div>,
            host,
          )
        : null}
    </>
  );
}
