// The stored chat tone, with the scan of the oldest builds' per-chat tone keys when the current
// key holds no tone word. Read only: the front end never writes a tone.
import { readSetting } from './settingsStorage';
import { CHAT_TONE_SCAN_PREFIX, SETTING } from './settingKeys';

export const CHAT_TONES = ['default', 'concise', 'friendly', 'professional', 'coach', 'creative'] as const;
export type ChatTone = (typeof CHAT_TONES)[number];

function isTone(value: string | null): value is ChatTone {
  return value !== null && (CHAT_TONES as readonly string[]).includes(value);
}

export function readChatToneSetting(): ChatTone {
  const stored = readSetting(SETTING.chatTone.key, SETTING.chatTone.earlierKeys);
  if (isTone(stored)) return stored;
  for (let i = 0; i < localStorage.length; i++) {
    const key = localStorage.key(i);
    if (key === null || !key.startsWith(CHAT_TONE_SCAN_PREFIX)) continue;
    const value = localStorage.getItem(key);
    if (isTone(value)) return value;
  }
  return 'default';
}
