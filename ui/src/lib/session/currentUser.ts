// The current user of the page: none (the login page is shown), the guest user, or a
// registered user from the web service. Every change goes through the operations below,
// which keep the core's stored token, user and guest flag in step.
import { isAxiosError } from 'axios';
import { createStore } from 'zustand/vanilla';
import { t } from '@/i18n/i18n';
import type { StoredUser } from '@/native/commands';
import type { NativeFacade } from '@/native/facade';
import { whenNativeReady } from '@/native/native';
import { fetchUser, type LoginAnswer, type WpUser } from '@/lib/webService';
import { getBackendUrl } from '@/lib/webServiceBase';

export interface SessionState {
  user: StoredUser | null;
  /** False until the start-up initialisation has decided who is signed in; nothing is routed before. */
  initialized: boolean;
  /** A message for the login page (for example after the session ended at start-up). */
  loginNotice: string | null;
}

export const session = createStore<SessionState>(() => ({ user: null, initialized: false, loginNotice: null }));

export const GUEST_ID = 'guest';

export function guestUser(): StoredUser {
  return { id: GUEST_ID, username: 'Guest', display_name: t('common.guestUser'), isGuest: true };
}

export function currentUser(): StoredUser | null {
  return session.getState().user;
}

function setUser(user: StoredUser | null, loginNotice: string | null = null): void {
  session.setState({ user, loginNotice });
}

type SessionNative = Pick<
  NativeFacade,
  | 'checkGuestMode'
  | 'setGuestMode'
  | 'retrieveToken'
  | 'storeToken'
  | 'clearToken'
  | 'retrieveUser'
  | 'storeUser'
  | 'clearUser'
  | 'retrieveGuestSession'
>;

export interface SessionDeps {
  native: SessionNative;
  fetchUser: (id: string | number, token: string) => Promise<WpUser>;
  backendUrl: () => Promise<string>;
}

async function defaultDeps(): Promise<SessionDeps> {
  return {
    native: await whenNativeReady(),
    fetchUser: (id, token) => fetchUser(id, { token }),
    backendUrl: getBackendUrl,
  };
}

function statusOf(error: unknown): number | undefined {
  return isAxiosError(error) ? error.response?.status : undefined;
}

function hasId(value: unknown): value is WpUser {
  if (!value || typeof value !== 'object') return false;
  const id = (value as { id?: unknown }).id;
  return (typeof id === 'number' || typeof id === 'string') && id !== '';
}

/** Brings the stored user's record up to date; ends the session on 401/403. */
async function refreshStoredUser(stored: StoredUser, token: string, deps: SessionDeps): Promise<void> {
  let record: WpUser;
  try {
    record = await deps.fetchUser(stored.id, token);
    if (!hasId(record)) throw new Error('Invalid user data received from server');
  } catch (error) {
    if (session.getState().user !== stored) return;
    const status = statusOf(error);
    if (status === 401 || status === 403) {
      console.warn(`[Brimvale] The stored sign-in was refused (${status}); signing out.`);
      await deps.native.clearToken().catch((e: unknown) => console.error('[Brimvale] Could not clear the token:', e));
      await deps.native.clearUser().catch((e: unknown) => console.error('[Brimvale] Could not clear the user:', e));
      setUser(null, t('login.errors.sessionExpired'));
    } else {
      console.warn('[Brimvale] Could not refresh the user; keeping the stored one:', error);
    }
    return;
  }
  if (session.getState().user !== stored) return;
  const merged: StoredUser = { ...stored, meta: record.meta };
  setUser(merged);
  await deps.native.storeUser(merged).catch((e: unknown) => console.error('[Brimvale] Could not store the user:', e));
}

/**
 * Decides who is signed in when the application mounts. Resolves once the user is known;
 * the refresh of a stored user from the web service continues in the background.
 */
export async function initializeUser(given?: SessionDeps): Promise<void> {
  const deps = given ?? (await defaultDeps());
  const { native } = deps;
  try {
    const guest = await native.checkGuestMode().catch((error: unknown) => {
      console.error('[Brimvale] Could not read the guest mode:', error);
      return null;
    });
    if (guest?.success && guest.isGuest) {
      setUser(guestUser());
      return;
    }
    const token = await native.retrieveToken();
    if (!token.success && token.error === 'Backend URL changed') {
      await native.clearUser();
      setUser(null);
      return;
    }
    const stored = token.success && token.token ? await native.retrieveUser() : null;
    if (token.success && token.token && stored?.success && hasId(stored.user)) {
      const user = stored.user;
      setUser(user);
      void refreshStoredUser(user, token.token, deps);
      return;
    }
    setUser(null);
  } finally {
    session.setState({ initialized: true });
  }
}

/**
 * The login page's first step: a token and a user that the core still holds sign in at once
 * (without asking the web service). Answers whether that happened.
 */
export async function resumeStoredSignIn(given?: SessionDeps): Promise<boolean> {
  const deps = given ?? (await defaultDeps());
  const token = await deps.native.retrieveToken().catch(() => null);
  if (!token?.success || !token.token) return false;
  const stored = await deps.native.retrieveUser().catch(() => null);
  if (!stored?.success || !hasId(stored.user) || currentUser()) return false;
  setUser(stored.user);
  return true;
}

/**
 * Signs in with a login answer. An answer without a token (or without a user) stores nothing
 * and answers false.
 */
export async function signIn(answer: LoginAnswer, given?: SessionDeps): Promise<boolean> {
  const token = typeof answer.token === 'string' ? answer.token.trim() : '';
  if (!token || !hasId(answer.user)) return false;
  const deps = given ?? (await defaultDeps());
  await deps.native.storeToken(token, await deps.backendUrl());
  await deps.native.storeUser(answer.user);
  await deps.native.setGuestMode(false);
  setUser(answer.user);
  return true;
}

export async function enterGuestMode(given?: SessionDeps): Promise<void> {
  const deps = given ?? (await defaultDeps());
  await deps.native.setGuestMode(true);
  setUser(guestUser());
}

/** Clears token and user; continues as the guest when a guest session exists. */
export async function signOut(given?: SessionDeps): Promise<void> {
  const deps = given ?? (await defaultDeps());
  const { native } = deps;
  await native.clearToken();
  await native.clearUser();
  const guest = await native.retrieveGuestSession().catch(() => null);
  if (guest?.success && guest.guestData) {
    await native.setGuestMode(true);
    setUser(guestUser());
  } else {
    await native.setGuestMode(false);
    setUser(null);
  }
}

/** From guest mode to the login page. */
export async function leaveGuestMode(given?: SessionDeps): Promise<void> {
  const deps = given ?? (await defaultDeps());
  await deps.native.setGuestMode(false);
  await deps.native.clearUser();
  setUser(null);
}

/** Replaces the current user's record (after an avatar change) and keeps it in the core. */
export async function updateCurrentUser(change: (user: StoredUser) => StoredUser, given?: SessionDeps): Promise<void> {
  const user = currentUser();
  if (!user) return;
  const next = change(user);
  setUser(next);
  const deps = given ?? (await defaultDeps());
  await deps.native.storeUser(next).catch((e: unknown) => console.error('[Brimvale] Could not store the user:', e));
}
