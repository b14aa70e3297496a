// The head of one editor row: the expand toggle with its label and unsaved mark, then the row's
// icon buttons.
import type { ReactNode } from 'react';
import { ArrowDown, ArrowUp, ChevronDown, ChevronRight } from 'lucide-react';

export interface RowAction {
  name: string;
  icon: ReactNode;
  disabled: boolean;
  onClick(): void;
}

/** The up and down buttons of the row at `index` of `count` rows, named after what a row holds
 * (`noun`, as "category"): each moves the row one place and writes the new order. */
export function moveRowActions(
  noun: string,
  index: number,
  count: number,
  busy: boolean,
  moveRowAt: (index: number, to: number, successText: string) => void,
): RowAction[] {
  const savedText = `${noun.charAt(0).toUpperCase()}${noun.slice(1)} order saved.`;
  return [
    {
      name: `Move ${noun} up`,
      icon: <ArrowUp size={16} aria-hidden="true" />,
      disabled: busy || index === 0,
      onClick: () => moveRowAt(index, index - 1, savedText),
    },
    {
      name: `Move ${noun} down`,
      icon: <ArrowDown size={16} aria-hidden="true" />,
      disabled: busy || index === count - 1,
      onClick: () => moveRowAt(index, index + 1, savedText),
    },
  ];
}

export function DraftRowHead(props: { label: string; expanded: boolean; dirty: boolean; onToggle(): void; actions: RowAction[] }) {
  return (
    <div className="catalogue-row-head">
      <button type="button" className="catalogue-row-toggle" aria-expanded={props.expanded} onClick={props.onToggle}>
        {props.expanded ? <ChevronDown size={16} aria-hidden="true" /> : <ChevronRight size={16} aria-hidden="true" />}
        <span className="catalogue-row-label">{props.label}</span>
        {props.dirty ? <span className="catalogue-unsaved">Unsaved</span> : null}
      </button>
      {props.actions.map((a) => (
        <button
          key={a.name}
          type="button"
          className="qv-button qv-button-ghost icon-button"
          aria-label={a.name}
          title={a.name}
          disabled={a.disabled}
          onClick={a.onClick}
        >
          {a.icon}
        </button>
      ))}
    </div>
  );
}
