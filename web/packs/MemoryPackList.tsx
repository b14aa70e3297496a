// The list of packs every pack view shows: tick boxes for the onboarding, or Install /
// Re-install and Start in chat buttons. Catalogue texts are shown as text only.
import { CheckCircle2, Download, Loader2, MessageSquare } from 'lucide-react';
import type { ReactNode } from 'react';
import type { VaultPackVersions } from './installedPacks';
import type { PackCatalogEntry } from './packCatalog';
import { hasPackChatStart } from './packChatStart';

export interface MemoryPackListProps {
  packs: PackCatalogEntry[];
  installed: VaultPackVersions;
  selected?: ReadonlySet<string>;
  onToggle?(packId: string): void;
  busyPackId?: string | null;
  disabled?: boolean;
  showInstallButtons?: boolean;
  onInstallOne?(entry: PackCatalogEntry): void;
  onStartInChat?(entry: PackCatalogEntry): void;
}

function CardText({ pick, children }: { pick: boolean; children: ReactNode }) {
  return pick ? <label className="qv-pack-card-text qv-pack-card-pick">{children}</label> : <div className="qv-pack-card-text">{children}</div>;
}

export function MemoryPackList({
  packs,
  installed,
  selected,
  onToggle,
  busyPackId = null,
  disabled = false,
  showInstallButtons = false,
  onInstallOne,
  onStartInChat,
}: MemoryPackListProps) {
  if (packs.length === 0) return <p className="qv-muted">No memory packs are available right now. Try again later from Settings.</p>;
  return (
    <ul className="qv-pack-list">
      {packs.map((pack) => {
        const isInstalled = Object.prototype.hasOwnProperty.call(installed, pack.id);
        const version = installed[pack.id] ?? '';
        const busy = busyPackId === pack.id;
        const off = disabled || busy;
        const isSelected = selected?.has(pack.id) ?? false;
        return (
          <li key={pack.id} className={`qv-panel qv-pack-card${!showInstallButtons && isSelected ? ' qv-pack-card-selected' : ''}`} data-pack-id={pack.id}>
            {/* Picking packs, the whole card is the label of its box; with buttons it is text. */}
            <CardText pick={!showInstallButtons}>
              {!showInstallButtons ? (
                <input type="checkbox" aria-label={`Select ${pack.label}`} checked={isSelected} disabled={off} onChange={() => onToggle?.(pack.id)} />
              ) : null}
              <div>
                <strong>{pack.label}</strong>
                <p className="qv-muted">{pack.description}</p>
                {isInstalled ? (
                  <p className="qv-pack-installed">
                    <CheckCircle2 size={14} aria-hidden="true" /> Installed{version !== '' ? ` · v${version}` : ''}
                  </p>
                ) : null}
              </div>
            </CardText>
            {showInstallButtons ? (
              <div className="qv-pack-card-actions">
                {onInstallOne ? (
                  <button type="button" className="qv-button qv-button-primary" disabled={off} onClick={() => onInstallOne(pack)}>
                    {busy ? (
                      <>
                        <Loader2 size={14} className="spin" aria-hidden="true" /> Installing…
                      </>
                    ) : isInstalled ? (
                      'Re-install'
                    ) : (
                      <>
                        <Download size={14} aria-hidden="true" /> Install
                      </>
                    )}
                  </button>
                ) : null}
                {isInstalled && hasPackChatStart(pack.id) && onStartInChat ? (
                  <button type="button" className="qv-button" disabled={off} onClick={() => onStartInChat(pack)}>
                    <MessageSquare size={14} aria-hidden="true" /> Start in chat
                  </button>
                ) : null}
              </div>
            ) : null}
          </li>
        );
      })}
    </ul>
  );
}
