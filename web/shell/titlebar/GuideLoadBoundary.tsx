// Keeps the frame usable when the guide's script file cannot be loaded: the guide closes again.
import { Component, type ReactNode } from 'react';

interface Props {
  onFailure(): void;
  children: ReactNode;
}

export class GuideLoadBoundary extends Component<Props, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch() {
    this.props.onFailure();
  }

  render() {
    return this.state.failed ? null : this.props.children;
  }
}
