import type { ReactNode } from 'react';

export function SettingsSectionHeader({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <header className="settings-section-header">
      <h3 className="settings-section-title">{title}</h3>
      {children ? <p className="settings-section-description qv-muted">{children}</p> : null}
    </header>
  );
}
