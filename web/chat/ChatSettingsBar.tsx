// The chat's settings above the messages: six chips (at most one menu open), the attached vault
// notes and the instruction the gateway receives.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import {
  BookOpen,
  ChevronDown,
  ChevronRight,
  FileText,
  FileX,
  Globe,
  GlobeLock,
  Heart,
  Lightbulb,
  Megaphone,
  Palette,
  Sparkles,
  Target,
  Type,
  Wand2,
  Zap,
  Briefcase,
  Scissors,
} from 'lucide-react';
import type { VaultPromptTemplate } from '../catalogues/catalogueTypes';
import { useAnchoredFlip } from '../shell/stayInWindow';
import { ChatContextPanel } from './ChatContextPanel';
import { toggleWebSearchPref } from './chatSessionModel';
import { chatModes, chatTones } from './chatVocabulary';
import { chipTooltip, settingsBarFileNote, settingsChips, type ChipKey, type SettingsChip } from './messageViews';

export interface ChatSettingsBarProps {
  chatMode: string;
  onChatModeChange(mode: string): void;
  webSearchPref: string;
  onWebSearchPrefChange(pref: string): void;
  tone: string;
  onToneChange(tone: string): void;
  templateStableKeyForChat: string;
  onTemplateStableKeyChange(key: string): void;
  chatTemplatesSorted: VaultPromptTemplate[];
  renderMarkdown: boolean;
  onRenderMarkdownChange(on: boolean): void;
  richReplies: boolean;
  onRichRepliesChange(on: boolean): void;
  effectiveInstructionPreview: string;
  disabled?: boolean;
  vaultContextPaths?: string[];
  maxVaultContextFiles?: number;
  onRemoveVaultContextFile?(path: string): void;
  onClearVaultContext?(): void;
}

const TONE_ICONS: Record<string, ReactNode> = {
  default: <Sparkles size={14} aria-hidden="true" />,
  concise: <Scissors size={14} aria-hidden="true" />,
  friendly: <Heart size={14} aria-hidden="true" />,
  professional: <Briefcase size={14} aria-hidden="true" />,
  coach: <Target size={14} aria-hidden="true" />,
  creative: <Palette size={14} aria-hidden="true" />,
};

function chipIcon(chip: SettingsChip, p: ChatSettingsBarProps): ReactNode {
  switch (chip.key) {
    case 'mode':
      return p.chatMode === 'research' ? <BookOpen size={14} aria-hidden="true" /> : <Zap size={14} aria-hidden="true" />;
    case 'web':
      return chip.pressed ? <Globe size={14} aria-hidden="true" /> : <GlobeLock size={14} aria-hidden="true" />;
    case 'tone':
      return TONE_ICONS[p.tone] ?? <Megaphone size={14} aria-hidden="true" />;
    case 'template':
      return p.templateStableKeyForChat ? <FileText size={14} aria-hidden="true" /> : <FileX size={14} aria-hidden="true" />;
    case 'display':
      return <Type size={14} aria-hidden="true" />;
    case 'rich':
      return chip.pressed ? <Wand2 size={14} aria-hidden="true" /> : <Lightbulb size={14} aria-hidden="true" />;
  }
}

function menuOptions(key: ChipKey, p: ChatSettingsBarProps): { value: string; label: string; current: boolean }[] {
  if (key === 'mode') return chatModes.map((m) => ({ value: m.value, label: m.label, current: m.value === p.chatMode }));
  if (key === 'tone') return chatTones.map((t) => ({ value: t.value, label: t.label, current: t.value === p.tone }));
  return [
    { value: '', label: 'No template', current: p.templateStableKeyForChat === '' },
    ...p.chatTemplatesSorted.map((t) => ({ value: t.stableKey, label: t.label, current: t.stableKey === p.templateStableKeyForChat })),
  ];
}

export function ChatSettingsBar(props: ChatSettingsBarProps) {
  const { disabled = false, vaultContextPaths = [], maxVaultContextFiles = 8 } = props;
  const [open, setOpen] = useState(false);
  const [menu, setMenu] = useState<ChipKey | null>(null);
  const rowRef = useRef<HTMLDivElement>(null);
  const menuRef = useRef<HTMLUListElement>(null);
  const menuFlip = useAnchoredFlip(menuRef, menu);
  const chips = settingsChips(props);

  useEffect(() => {
    if (menu === null) return;
    const onPointer = (e: PointerEvent) => {
      if (!rowRef.current?.contains(e.target as Node)) setMenu(null);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setMenu(null);
    };
    document.addEventListener('pointerdown', onPointer);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPointer);
      document.removeEventListener('keydown', onKey);
    };
  }, [menu]);

  const toggle = (chip: SettingsChip) => {
    setMenu(null);
    if (chip.key === 'web') props.onWebSearchPrefChange(toggleWebSearchPref(props.webSearchPref));
    else if (chip.key === 'display') props.onRenderMarkdownChange(!props.renderMarkdown);
    else if (chip.key === 'rich') props.onRichRepliesChange(!props.richReplies);
  };

  const pick = (key: ChipKey, value: string) => {
    setMenu(null);
    if (key === 'mode') props.onChatModeChange(value);
    else if (key === 'tone') props.onToneChange(value);
    else props.onTemplateStableKeyChange(value);
  };

  const note = settingsBarFileNote(vaultContextPaths.length, maxVaultContextFiles);
  return (
    <section className="qv-chat-settings">
      <div className="qv-chat-settings-row">
        <button type="button" className="qv-chat-settings-toggle" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
          {open ? <ChevronDown size={14} aria-hidden="true" /> : <ChevronRight size={14} aria-hidden="true" />}
          Chat settings{note ? ` ${note}` : ''}
        </button>
        <div
          ref={rowRef}
          className="qv-chat-chips"
          role="group"
          aria-label={chips.map((c) => c.label).join(', ')}
          onClick={(e) => e.stopPropagation()}
          onKeyDown={(e) => e.stopPropagation()}
        >
          {chips.map((chip) =>
            chip.kind === 'toggle' ? (
              <button
                key={chip.key}
                type="button"
                className="qv-chat-chip"
                aria-pressed={chip.pressed}
                title={chipTooltip(chip)}
                disabled={disabled}
                onClick={() => toggle(chip)}
              >
                {chipIcon(chip, props)}
                {chip.label}
              </button>
            ) : (
              <span key={chip.key} className="qv-chat-chip-wrap">
                <button
                  type="button"
                  className="qv-chat-chip"
                  aria-haspopup="listbox"
                  aria-expanded={menu === chip.key}
                  aria-controls={menu === chip.key ? `qv-chat-menu-${chip.key}` : undefined}
                  title={chipTooltip(chip)}
                  disabled={disabled}
                  onClick={() => setMenu((m) => (m === chip.key ? null : chip.key))}
                >
                  {chipIcon(chip, props)}
                  {chip.label}
                  <ChevronDown size={12} aria-hidden="true" className={menu === chip.key ? 'qv-chat-chevron-open' : undefined} />
                </button>
                {menu === chip.key ? (
                  <ul
                    ref={menuRef}
                    id={`qv-chat-menu-${chip.key}`}
                    className={`qv-menu qv-chat-menu${menuFlip.up ? ' qv-flip-up' : ''}${menuFlip.left ? ' qv-flip-left' : ''}`}
                    role="listbox"
                    aria-label={chip.label}
                  >
                    {menuOptions(chip.key, props).map((o) => (
                      <li
                        key={o.value || '__none__'}
                        role="option"
                        aria-selected={o.current}
                        className={`qv-menu-item${o.current ? ' is-current' : ''}`}
                        onClick={() => pick(chip.key, o.value)}
                      >
                        {o.label}
                      </li>
                    ))}
                  </ul>
                ) : null}
              </span>
            ),
          )}
        </div>
      </div>
      {open ? (
        <div className="qv-chat-settings-body">
          {props.onRemoveVaultContextFile && props.onClearVaultContext ? (
            <ChatContextPanel
              paths={vaultContextPaths}
              maxContextFiles={maxVaultContextFiles}
              onRemoveFile={props.onRemoveVaultContextFile}
              onClearAll={props.onClearVaultContext}
            />
          ) : null}
          <p className="qv-muted qv-chat-preview-line">Instruction preview — tone, template, and reply rules sent to the gateway for this chat.</p>
          <pre className="qv-chat-preview">{props.effectiveInstructionPreview || '—'}</pre>
        </div>
      ) : null}
    </section>
  );
}
