import type { LucideIcon } from 'lucide-react';

export type SettingsSectionId = 'account' | 'chatSettings' | 'fileSettings';

export interface SettingsMenuItemProps {
  id: SettingsSectionId;
  activeId: SettingsSectionId;
  onSelect(id: SettingsSectionId): void;
  icon: LucideIcon;
  label: string;
  hint?: string;
}

export function SettingsMenuItem({ id, activeId, onSelect, icon: Icon, label, hint }: SettingsMenuItemProps) {
  const active = id === activeId;
  return (
    <button
      type="button"
      className={`settings-menu-item${active ? ' settings-menu-item-active' : ''}`}
      aria-current={active ? 'page' : undefined}
      onClick={() => onSelect(id)}
    >
      <Icon className="settings-menu-icon" size={18} aria-hidden="true" />
      <span className="settings-menu-text">
        <span className="settings-menu-label">{label}</span>
        {hint ? <span className="settings-menu-hint">{hint}</span> : null}
      </span>
    </button>
  );
}
