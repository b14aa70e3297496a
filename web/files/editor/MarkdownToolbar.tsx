// The editor's formatting toolbar and its icon chooser. The toolbar keeps to one row: the buttons
// that do not fit beside the note go, from the row's end, into its overflow menu.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Bold, Code, Heading1, Heading2, Heading3, Italic, Link, List, ListOrdered, Minus, Quote, SmilePlus, SquareCode, Strikethrough } from 'lucide-react';
import type { EditName } from './editorEdits';
import { ToolbarOverflowMenu, type ToolbarItem } from './ToolbarOverflowMenu';
import { useToolbarFit } from './useToolbarFit';
import { NOTE_ICON_CHOICES, NOTE_ICON_SIZES, noteIconMarkdown } from '../notes/noteIcons';

export interface ToolbarButtonProps {
  label: string;
  shortcut?: string;
  modifier: string;
  onClick(): void;
  children: ReactNode;
  pressed?: boolean;
}

export function ToolbarButton({ label, shortcut, modifier, onClick, children, pressed }: ToolbarButtonProps) {
  const title = shortcut === undefined ? label : `${label} (${modifier}${shortcut})`;
  return (
    <button
      type="button"
      className="qv-toolbar-button"
      data-toolbar-slot="button"
      title={title}
      aria-label={label}
      aria-pressed={pressed}
      // Keeps the editor's focus and selection while the button is pressed.
      onMouseDown={(e) => e.preventDefault()}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export interface MarkdownToolbarProps {
  modifier: string;
  onEdit(edit: EditName): void;
  onInsert(text: string): void;
}

const ICON = { size: 15, 'aria-hidden': true } as const;

const ICON_CHOOSER_LABEL = 'Insert a Lucide icon';

export const TOOLBAR_ITEMS: readonly ToolbarItem[] = [
  { kind: 'edit', label: 'Bold', edit: 'bold', shortcut: '+B', glyph: <Bold {...ICON} /> },
  { kind: 'edit', label: 'Italic', edit: 'italic', shortcut: '+I', glyph: <Italic {...ICON} /> },
  { kind: 'edit', label: 'Strikethrough', edit: 'strikethrough', shortcut: '+Shift+X', glyph: <Strikethrough {...ICON} /> },
  { kind: 'separator' },
  { kind: 'edit', label: 'Heading 1', edit: 'heading1', shortcut: '+Shift+1', glyph: <Heading1 {...ICON} /> },
  { kind: 'edit', label: 'Heading 2', edit: 'heading2', shortcut: '+Shift+2', glyph: <Heading2 {...ICON} /> },
  { kind: 'edit', label: 'Heading 3', edit: 'heading3', shortcut: '+Shift+3', glyph: <Heading3 {...ICON} /> },
  { kind: 'separator' },
  { kind: 'edit', label: 'Bullet list', edit: 'bulletList', shortcut: '+Shift+8', glyph: <List {...ICON} /> },
  { kind: 'edit', label: 'Numbered list', edit: 'numberedList', shortcut: '+Shift+7', glyph: <ListOrdered {...ICON} /> },
  { kind: 'edit', label: 'Quote', edit: 'quote', shortcut: '+Shift+9', glyph: <Quote {...ICON} /> },
  { kind: 'separator' },
  { kind: 'edit', label: 'Inline code', edit: 'inlineCode', shortcut: '+`', glyph: <Code {...ICON} /> },
  { kind: 'edit', label: 'Code block', edit: 'codeBlock', shortcut: '+Alt+C', glyph: <SquareCode {...ICON} /> },
  { kind: 'edit', label: 'TypeScript block (toolbar)', edit: 'typeScriptBlock', glyph: <span className="qv-toolbar-text">TS</span> },
  { kind: 'separator' },
  { kind: 'edit', label: 'Link', edit: 'link', shortcut: '+K', glyph: <Link {...ICON} /> },
  { kind: 'edit', label: 'Horizontal rule', edit: 'horizontalRule', shortcut: '+Shift+\u2212', glyph: <Minus {...ICON} /> },
  { kind: 'separator' },
  { kind: 'icon' },
];

export function MarkdownToolbar({ modifier, onEdit, onInsert }: MarkdownToolbarProps) {
  const [chooserOpen, setChooserOpen] = useState(false);
  const [icon, setIcon] = useState(NOTE_ICON_CHOICES[0].name);
  const [color, setColor] = useState('#fb923c');
  const [size, setSize] = useState(20);
  const anchorRef = useRef<HTMLSpanElement>(null);
  const barRef = useRef<HTMLDivElement>(null);
  const shown = useToolbarFit(barRef, TOOLBAR_ITEMS);
  const overflow = TOOLBAR_ITEMS.slice(shown).filter((item, i, rest) => item.kind !== 'separator' || (i > 0 && i < rest.length - 1));
  // Escape closes the chooser wherever the focus is (its button leaves the focus in the editor);
  // from inside the chooser the focus goes back to the button that opened it.
  useEffect(() => {
    if (!chooserOpen) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      const anchor = anchorRef.current;
      const inside = anchor?.contains(document.activeElement) ?? false;
      setChooserOpen(false);
      if (inside) anchor?.querySelector('button')?.focus();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [chooserOpen]);
  const rowItem = (item: ToolbarItem, i: number) => {
    if (item.kind === 'separator') return <span key={i} className="qv-toolbar-separator" data-toolbar-slot="separator" aria-hidden="true" />;
    if (item.kind === 'icon') return null;
    return (
      <ToolbarButton key={i} label={item.label} shortcut={item.shortcut} modifier={modifier} onClick={() => onEdit(item.edit)}>
        {item.glyph}
      </ToolbarButton>
    );
  };
  const iconShown = shown === TOOLBAR_ITEMS.length;
  return (
    <div className="qv-toolbar" role="toolbar" aria-label="Markdown formatting" ref={barRef}>
      {TOOLBAR_ITEMS.slice(0, shown).map(rowItem)}
      <span className="qv-toolbar-popover-anchor" ref={anchorRef}>
        {iconShown ? (
          <ToolbarButton label={ICON_CHOOSER_LABEL} modifier={modifier} pressed={chooserOpen} onClick={() => setChooserOpen((o) => !o)}>
            <SmilePlus {...ICON} />
          </ToolbarButton>
        ) : (
          <ToolbarOverflowMenu
            modifier={modifier}
            items={overflow}
            iconLabel={ICON_CHOOSER_LABEL}
            iconGlyph={<SmilePlus {...ICON} />}
            onEdit={onEdit}
            onIconChooser={() => setChooserOpen((o) => !o)}
          />
        )}
        {chooserOpen ? (
          <div
            className="qv-icon-chooser"
            role="dialog"
            aria-label="Choose icon"
            onPointerDown={(e) => e.stopPropagation()}
            onMouseDown={(e) => e.stopPropagation()}
          >
            <div className="qv-icon-chooser-title">Icon</div>
            <select className="qv-select" size={8} aria-label="Icon" value={icon} onChange={(e) => setIcon(e.target.value)}>
              {NOTE_ICON_CHOICES.map((c) => (
                <option key={c.name} value={c.name}>
                  {c.group}: {c.label}
                </option>
              ))}
            </select>
            <label className="qv-icon-chooser-field">
              Color <input type="color" value={color} onChange={(e) => setColor(e.target.value)} />
            </label>
            <label className="qv-icon-chooser-field">
              Size{' '}
              <select className="qv-select" value={size} onChange={(e) => setSize(Number(e.target.value))}>
                {NOTE_ICON_SIZES.map((s) => (
                  <option key={s} value={s}>
                    {s}px
                  </option>
                ))}
              </select>
            </label>
            <button
              type="button"
              className="qv-button qv-button-primary"
              onClick={() => {
                onInsert(noteIconMarkdown(icon, color, size));
                setChooserOpen(false);
              }}
            >
              Insert at cursor
            </button>
          </div>
        ) : null}
      </span>
    </div>
  );
}
