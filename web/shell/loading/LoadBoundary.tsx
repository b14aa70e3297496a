// A part whose script file is fetched when first needed: a file that cannot be loaded leaves the
// rest of the window working. `failed` is drawn in its place and `onFailure` hears of it once.
import { Component, type ReactNode } from 'react';

interface Props {
  failed?: ReactNode;
  onFailure?(): void;
  children: ReactNode;
}

export class LoadBoundary extends Component<Props, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch() {
    this.props.onFailure?.();
  }

  render() {
    return this.state.failed ? (this.props.failed ?? null) : this.props.children;
  }
}
