// The list box of a settings chip. It is drawn in the frame's layer for chip menus at the root of
// the page, so no scrolling or clipping box of the chat can hide it, and placed beside its chip
// inside the window. It is worked like a list box: arrows, Home and End move, Enter or Space
// picks, Escape closes and gives the focus back to the chip, Tab closes and moves on from it.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { createPortal } from 'react-dom';
import { useAnchoredPlace } from '../../shell/window/stayInWindow';

export interface ChipMenuOption {
  value: string;
  label: string;
  current: boolean;
}

export interface ChipMenuProps {
  id: string;
  label: string;
  anchor: HTMLElement | null;
  options: ChipMenuOption[];
  onPick(value: string): void;
  /** Closes the menu; with `refocus` the focus goes back to the chip. */
  onClose(refocus: boolean): void;
  menuRef: React.RefObject<HTMLUListElement | null>;
}

export function ChipMenu({ id, label, anchor, options, onPick, onClose, menuRef }: ChipMenuProps) {
  const place = useAnchoredPlace(menuRef, anchor, id);
  const [active, setActive] = useState(() =>
    Math.max(
      0,
      options.findIndex((o) => o.current),
    ),
  );
  const items = useRef<(HTMLLIElement | null)[]>([]);

  // Focus can go to the option only once the menu is placed: until then it is hidden.
  const placed = place !== null;
  useEffect(() => {
    if (placed) items.current[active]?.focus();
  }, [active, placed]);

  const onKeyDown = (e: KeyboardEvent<HTMLUListElement>) => {
    const last = options.length - 1;
    const moveTo = (i: number) => {
      e.preventDefault();
      setActive(Math.max(0, Math.min(last, i)));
    };
    switch (e.key) {
      case 'ArrowDown':
        return moveTo(active + 1);
      case 'ArrowUp':
        return moveTo(active - 1);
      case 'Home':
        return moveTo(0);
      case 'End':
        return moveTo(last);
      case 'Enter':
      case ' ':
        e.preventDefault();
        onPick(options[active].value);
        return;
      case 'Escape':
        e.preventDefault();
        e.stopPropagation();
        onClose(true);
        return;
      case 'Tab':
        // The focus goes back to the chip first, so the browser's own Tab moves on from there.
        onClose(true);
        return;
    }
  };

  const host = anchor?.closest('.app-shell') ?? document.body;
  return createPortal(
    <ul
      ref={menuRef}
      id={id}
      className="qv-menu qv-chat-menu layer-120"
      role="listbox"
      aria-label={label}
      style={place ? { left: place.left, top: place.top, maxHeight: place.maxHeight } : { visibility: 'hidden', left: 0, top: 0 }}
      onKeyDown={onKeyDown}
    >
      {options.map((o, i) => (
        <li
          key={o.value || '__none__'}
          ref={(el) => {
            items.current[i] = el;
          }}
          role="option"
          tabIndex={-1}
          aria-selected={o.current}
          className={`qv-menu-item${o.current ? ' is-current' : ''}`}
          onMouseMove={() => {
            if (i !== active) setActive(i);
          }}
          onClick={() => onPick(o.value)}
        >
          {o.label}
        </li>
      ))}
    </ul>,
    host,
  );
}
