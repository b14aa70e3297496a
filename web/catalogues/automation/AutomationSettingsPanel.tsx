// The vault's save-automation switches: AI prefill, and silent save once enough saves were reviewed.
import type { ShowToast } from '../../shell/toastTone';
import { useEffect, useState } from 'react';
import { automationClient as defaultClient, type AutomationClient } from './automationClient';
import { silentSaveUnlockCount } from '../categories/builtInTaxonomy';
import type { VaultAutomationPrefs } from '../catalogueTypes';
import { errorMessageText } from '../../shell/errorText';

export interface AutomationSettingsPanelProps {
  vaultRoot: string;
  onToast: ShowToast;
  onPrefsChanged(): Promise<void>;
  client?: Pick<AutomationClient, 'getVaultAutomationPrefs' | 'setVaultAutomationPrefs'>;
}

export function AutomationSettingsPanel({ vaultRoot, onToast, onPrefsChanged, client = defaultClient }: AutomationSettingsPanelProps) {
  const [prefs, setPrefs] = useState<VaultAutomationPrefs | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    let live = true;
    setLoadError(null);
    setPrefs(null);
    client.getVaultAutomationPrefs(vaultRoot).then(
      (p) => live && setPrefs(p),
      (err) => live && setLoadError(errorMessageText(err)),
    );
    return () => {
      live = false;
    };
  }, [vaultRoot, client]);

  if (loadError !== null) {
    return (
      <p className="qv-alert qv-alert-danger" role="alert">
        Could not load vault automation prefs: {loadError}
      </p>
    );
  }
  if (!prefs) return <p className="qv-muted">Loading automation settings…</p>;

  const unlocked = prefs.manualClassifiedSaveCount >= silentSaveUnlockCount;

  const change = async (patch: { silentVaultSaveEnabled?: boolean; aiTaxonomyPrefillEnabled?: boolean }) => {
    setSaving(true);
    try {
      const next = await client.setVaultAutomationPrefs(vaultRoot, patch);
      setPrefs(next);
      onToast('Automation settings saved.', 'success');
      await onPrefsChanged();
    } catch (err) {
      onToast(errorMessageText(err), 'error');
      setPrefs((p) => (p ? { ...p } : p));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="automation-panel">
      <h4 className="automation-title">Vault save automation</h4>
      <p className="qv-muted">
        Reviewed saves from the chat → vault <strong>Save</strong> dialog increase the counter. After <strong>{silentSaveUnlockCount}</strong> saves, optional
        silent save unlocks.
      </p>
      <p data-testid="automation-count">
        Reviewed saves: <strong>{prefs.manualClassifiedSaveCount.toLocaleString()}</strong> / {silentSaveUnlockCount}
        {unlocked ? ' · Silent save allowed' : ''}
      </p>
      <label className="automation-option">
        <input
          type="checkbox"
          checked={prefs.aiTaxonomyPrefillEnabled}
          disabled={saving}
          onChange={(e) => void change({ aiTaxonomyPrefillEnabled: e.target.checked })}
        />
        <span>
          <strong>AI prefill</strong> — suggest category and tags (and extend taxonomy) when saving from chat.
        </span>
      </label>
      <label className={`automation-option${unlocked ? '' : ' qv-muted'}`}>
        <input
          type="checkbox"
          checked={prefs.silentVaultSaveEnabled}
          disabled={saving || !unlocked}
          onChange={(e) => void change({ silentVaultSaveEnabled: e.target.checked })}
        />
        <span>
          <strong>Silent save</strong> — skip the save dialog when saving from chat (still shows a toast).{' '}
          {unlocked ? '' : `Complete ${silentSaveUnlockCount} reviewed saves first.`}
        </span>
      </label>
    </div>
  );
}
