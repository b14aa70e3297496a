// Asks for a new category's name and tag text; the row is only written when its Save is pressed.
import { useEffect, useId, useRef, useState } from 'react';
import { ModalFrame } from '../../shell/dialogs/ModalFrame';

export interface AddCategoryDialogProps {
  open: boolean;
  onClose(): void;
  onConfirm(label: string, tagsCsv: string): void;
}

export function AddCategoryDialog({ open, onClose, onConfirm }: AddCategoryDialogProps) {
  const [label, setLabel] = useState('');
  const [tagsCsv, setTagsCsv] = useState('');
  const [error, setError] = useState<string | null>(null);
  const nameRef = useRef<HTMLInputElement>(null);
  const titleId = useId();

  useEffect(() => {
    if (!open) return;
    setLabel('');
    setTagsCsv('');
    setError(null);
    nameRef.current?.focus();
  }, [open]);

  if (!open) return null;

  const confirm = () => {
    const name = label.trim();
    if (name === '') {
      setError('Category name is required.');
      return;
    }
    onConfirm(name, tagsCsv);
    onClose();
  };

  return (
    <ModalFrame layer="layer-320" panelClassName="catalogue-dialog" labelledBy={titleId} onClose={onClose}>
      <h2 id={titleId} className="qv-notice-title">
        New category
      </h2>
      <p className="qv-muted">
        Added at the <strong>top</strong> of your list. Expand the row and click <strong>Save</strong> to write it to the vault.
      </p>
      <label className="catalogue-field">
        <span>Category</span>
        <input
          ref={nameRef}
          className="qv-input"
          placeholder="e.g. Product"
          autoComplete="off"
          value={label}
          onChange={(e) => {
            setLabel(e.target.value);
            setError(null);
          }}
        />
      </label>
      <label className="catalogue-field">
        <span>Suggested tags</span>
        <input
          className="qv-input qv-mono"
          placeholder="roadmap, prd, launch"
          spellCheck={false}
          value={tagsCsv}
          onChange={(e) => setTagsCsv(e.target.value)}
        />
      </label>
      {error ? (
        <p className="qv-error-text" role="alert">
          {error}
        </p>
      ) : null}
      <footer className="qv-notice-footer">
        <button type="button" className="qv-button" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="qv-button qv-button-primary" onClick={confirm}>
          Add category
        </button>
      </footer>
    </ModalFrame>
  );
}
