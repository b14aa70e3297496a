// The search and file-viewer settings the vault state holds: read from web storage once, and
// written back by each setter as it changes them.
import { useCallback, useMemo, useState, type Dispatch, type SetStateAction } from 'react';
import { writeSetting } from '../../shell/settings/settingsStorage';
import { SETTING } from '../../shell/settings/settingKeys';
import { clampMaxExpansion, clampThresholdBias, readSearchSettings, writeSwitch, type StoredSearchSettings } from '../search/searchSettings';
import type { SemanticStrictness } from './vaultTypes';

type SwitchName = 'showSemanticDebugScores' | 'showSearchMatchBadges' | 'showFileIndexMetadata';

function switchSetter(setSettings: Dispatch<SetStateAction<StoredSearchSettings>>, name: SwitchName, key: string) {
  return (on: boolean) => {
    writeSwitch(key, on);
    setSettings((s) => ({ ...s, [name]: on }));
  };
}

export function useVaultSearchSettings() {
  const [settings, setSettings] = useState<StoredSearchSettings>(readSearchSettings);

  const setSemanticStrictness = useCallback((value: SemanticStrictness) => {
    writeSetting(SETTING.semanticStrictness.key, value);
    setSettings((s) => ({ ...s, semanticStrictness: value }));
  }, []);
  const setShowSemanticDebugScores = useMemo(() => switchSetter(setSettings, 'showSemanticDebugScores', SETTING.semanticDebugScores.key), []);
  const setShowSearchMatchBadges = useMemo(() => switchSetter(setSettings, 'showSearchMatchBadges', SETTING.searchMatchBadges.key), []);
  const setShowFileIndexMetadata = useMemo(() => switchSetter(setSettings, 'showFileIndexMetadata', SETTING.showFileIndexMetadata.key), []);
  const setSemanticThresholdBias = useCallback((value: number) => {
    const bias = clampThresholdBias(value);
    writeSetting(SETTING.semanticThresholdBias.key, String(bias));
    setSettings((s) => ({ ...s, semanticThresholdBias: bias }));
  }, []);
  const setSemanticMaxExpansion = useCallback((value: number) => {
    const max = clampMaxExpansion(value);
    writeSetting(SETTING.semanticMaxExpansion.key, String(max));
    setSettings((s) => ({ ...s, semanticMaxExpansion: max }));
  }, []);

  return {
    semanticStrictness: settings.semanticStrictness,
    setSemanticStrictness,
    showSemanticDebugScores: settings.showSemanticDebugScores,
    setShowSemanticDebugScores,
    showSearchMatchBadges: settings.showSearchMatchBadges,
    setShowSearchMatchBadges,
    semanticThresholdBias: settings.semanticThresholdBias,
    setSemanticThresholdBias,
    semanticMaxExpansion: settings.semanticMaxExpansion,
    setSemanticMaxExpansion,
    showFileIndexMetadata: settings.showFileIndexMetadata,
    setShowFileIndexMetadata,
  };
}
