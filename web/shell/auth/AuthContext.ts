import { createContext } from 'react';
import type { Session, User } from '@supabase/supabase-js';

export interface AuthState {
  session: Session | null;
  user: User | null;
  loading: boolean;
  configured: boolean;
  signIn(email: string, password: string): Promise<void>;
  signOut(): Promise<void>;
  /**
   * Asks the sign-in service for a fresh session after a service refused the current one: the
   * new access token, or null when the sign-in service no longer knows the session either, in
   * which case the user is signed out here too.
   */
  renewSession?(): Promise<string | null>;
}

export const AuthContext = createContext<AuthState | null>(null);
