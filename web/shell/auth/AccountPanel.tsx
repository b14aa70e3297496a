import { useState, type FormEvent } from 'react';
import { ExternalLink } from 'lucide-react';
import { AppLogo } from '../AppLogo';
import { openExternalUrl } from '../links/openExternalUrl';
import { isDevGatewayPath, signUpUrl } from '../settings/buildSettings';
import { useAuth } from './useAuth';
import { failureText } from './signInErrors';
import type { ShowToast } from '../toastTone';

export interface AccountPanelProps {
  onToast?: ShowToast;
}

function ErrorBanner({ message }: { message: string | null }) {
  if (!message) return null;
  return (
    <div className="qv-status-banner qv-status-banner-danger account-error" role="alert">
      {message}
    </div>
  );
}

interface FieldProps {
  label: string;
  type: 'email' | 'password';
  autoComplete: string;
  value: string;
  onChange(value: string): void;
}

function Field({ label, type, autoComplete, value, onChange }: FieldProps) {
  return (
    <label className="account-field">
      <span>{label}</span>
      <input className="qv-input" type={type} autoComplete={autoComplete} required value={value} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

export function AccountPanel({ onToast }: AccountPanelProps) {
  const auth = useAuth();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // One panel operation at a time; its failure is shown under the panel.
  const runBusy = async (action: () => Promise<void>, onDone: () => void) => {
    setBusy(true);
    setError(null);
    try {
      await action();
      onDone();
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      setBusy(false);
    }
  };

  if (!auth.configured) {
    return <p className="qv-muted account-notice">Sign-in is not available in this build. Files, search and the built-in memory packs work without it.</p>;
  }

  if (isDevGatewayPath()) {
    return (
      <div className="qv-status-banner qv-status-banner-danger account-notice" role="alert">
        This build was made for the development server, so sign-in and chat are not available here. Files, search and the built-in memory packs work as usual.
      </div>
    );
  }

  if (auth.loading) return <p className="qv-muted">Checking sign-in…</p>;

  if (auth.session && auth.user) {
    const signOut = () => runBusy(auth.signOut, () => onToast?.('Signed out.', 'success'));
    return (
      <div className="account-panel">
        <p>
          Signed in as <span className="account-email">{auth.user.email || auth.user.id}</span>
        </p>
        <p className="account-small qv-muted">Chat uses your Quillstack account via the API gateway. Session persists across restarts.</p>
        <button type="button" className="qv-button" disabled={busy} onClick={() => void signOut()}>
          Sign out
        </button>
        <ErrorBanner message={error} />
      </div>
    );
  }

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    await runBusy(
      () => auth.signIn(email, password),
      () => {
        onToast?.('Signed in.', 'success');
        setPassword('');
      },
    );
  };

  return (
    <div className="account-panel">
      <div className="account-brand">
        <AppLogo className="account-logo" alt="Quillstack" />
        <div>
          <div className="account-brand-name">Quillstack</div>
          <div className="account-small qv-muted">Sign in to use AI chat</div>
        </div>
      </div>
      <p className="account-intro">Use the email and password from your Quillstack account. New here? Create an account on the website, then sign in below.</p>
      <form className="account-form" onSubmit={(e) => void submit(e)}>
        <Field label="Email" type="email" autoComplete="username" value={email} onChange={setEmail} />
        <Field label="Password" type="password" autoComplete="current-password" value={password} onChange={setPassword} />
        <button type="submit" className="qv-button qv-button-primary" disabled={busy || email.trim() === '' || password === ''}>
          {busy ? 'Signing in…' : 'Sign in'}
        </button>
      </form>
      <button type="button" className="qv-button" onClick={() => void openExternalUrl(signUpUrl()).catch(() => undefined)}>
        Create a new account
        <ExternalLink className="button-icon" aria-hidden="true" />
      </button>
      <p className="account-small qv-muted">Opens your browser to register. Return here and sign in with the same credentials.</p>
      <ErrorBanner message={error} />
    </div>
  );
}
