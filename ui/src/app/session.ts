// The current user of the frame: none (the login page is shown), the guest user or a
// registered user. Nothing is routed until initialisation has finished.
import { createStore } from 'zustand/vanilla';
import type { StoredUser } from '@/native/commands';

export interface SessionState {
  user: StoredUser | null;
  initialized: boolean;
}

export const session = createStore<SessionState>(() => ({ user: null, initialized: false }));

export function setCurrentUser(user: StoredUser | null): void {
  session.setState({ user });
}

/**
 * Decides who is signed in when the application mounts. Signing in is not wired yet, so
 * every start begins without a user, at the login page.
 */
export async function initializeUser(): Promise<void> {
  session.setState({ user: null, initialized: true });
}
