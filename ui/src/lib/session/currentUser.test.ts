import { AxiosError } from 'axios';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { StoredUser } from '@/native/commands';
import { enterGuestMode, initializeUser, leaveGuestMode, resumeStoredSignIn, session, signIn, signOut, type SessionDeps } from './currentUser';

const refused = (status: number) =>
  new AxiosError('refused', 'ERR_BAD_REQUEST', undefined, undefined, { status, statusText: '', headers: {}, config: {} as never, data: {} });

/** The core's credential store as a few variables, and the web service's user record. */
function world(initial: { guest?: boolean; token?: string | null; tokenError?: string; user?: StoredUser | null; guestData?: unknown } = {}) {
  const state = { guest: initial.guest ?? false, token: initial.token ?? null, user: initial.user ?? null, guestData: initial.guestData ?? null };
  let record: () => Promise<StoredUser> = async () => ({ id: 7, meta: { avatar: 'new.png' } });
  const native = {
    checkGuestMode: vi.fn(async () => ({ success: true, isGuest: state.guest })),
    setGuestMode: vi.fn(async (flag: unknown) => {
      state.guest = Boolean(flag);
      return { success: true };
    }),
    retrieveToken: vi.fn(async () =>
      initial.tokenError ? { success: false, error: initial.tokenError } : state.token ? { success: true, token: state.token } : { success: false, error: 'No token' },
    ),
    storeToken: vi.fn(async (token: string) => {
      state.token = token;
      return { success: true };
    }),
    clearToken: vi.fn(async () => {
      state.token = null;
      return { success: true };
    }),
    retrieveUser: vi.fn(async () => (state.user ? { success: true, user: state.user } : { success: false, error: 'Not found' })),
    storeUser: vi.fn(async (user: unknown) => {
      state.user = user as StoredUser;
      return { success: true };
    }),
    clearUser: vi.fn(async () => {
      state.user = null;
      return { success: true };
    }),
    retrieveGuestSession: vi.fn(async () =>
      state.guestData ? { success: true, guestData: state.guestData } : { success: false, error: 'No guest session found' },
    ),
  };
  const deps: SessionDeps = {
    native: native as unknown as SessionDeps['native'],
    fetchUser: (id, token) => {
      expect([id, token]).toEqual([7, 'tok']);
      return record();
    },
    backendUrl: async () => 'https://web.example',
  };
  return { state, native, deps, answerWith: (next: () => Promise<StoredUser>) => (record = next) };
}

const stored: StoredUser = { id: 7, username: 'tester', display_name: 'Tester', meta: { avatar: 'old.png' } };
const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  session.setState({ user: null, initialized: false, loginNotice: null });
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

describe('user initialisation', () => {
  it('a guest starts as the guest user', async () => {
    const w = world({ guest: true, token: 'tok', user: stored });
    await initializeUser(w.deps);
    expect(session.getState()).toMatchObject({ initialized: true, user: { id: 'guest', username: 'Guest', isGuest: true } });
    expect(w.native.retrieveToken).not.toHaveBeenCalled();
  });

  it('a stored sign-in shows at once and takes the fresh meta from the web service', async () => {
    const w = world({ token: 'tok', user: stored });
    let answer: (record: StoredUser) => void = () => undefined;
    w.answerWith(() => new Promise((resolve) => (answer = resolve)));
    await initializeUser(w.deps);
    expect(session.getState().user).toBe(stored);
    answer({ id: 7, meta: { avatar: 'new.png' } });
    await settled();
    expect(session.getState().user).toEqual({ ...stored, meta: { avatar: 'new.png' } });
    expect(w.state.user).toEqual({ ...stored, meta: { avatar: 'new.png' } });
  });

  it.each([401, 403])('a %i from the web service ends the stored session', async (status) => {
    const w = world({ token: 'tok', user: stored });
    w.answerWith(async () => Promise.reject(refused(status)));
    await initializeUser(w.deps);
    await settled();
    expect(session.getState().user).toBeNull();
    expect(session.getState().loginNotice).toBeTruthy();
    expect(w.state).toMatchObject({ token: null, user: null });
  });

  it.each([
    ['a 500', () => Promise.reject(refused(500))],
    ['no network', () => Promise.reject(new AxiosError('Could not connect', 'ERR_NETWORK'))],
    ['a record without id', async () => ({ meta: {} }) as unknown as StoredUser],
  ])('%s keeps the stored user', async (_name, answer) => {
    const w = world({ token: 'tok', user: stored });
    w.answerWith(answer);
    await initializeUser(w.deps);
    await settled();
    expect(session.getState().user).toBe(stored);
    expect(w.state.token).toBe('tok');
  });

  it('a sign-in from another web service is dropped', async () => {
    const w = world({ tokenError: 'Backend URL changed', user: stored });
    await initializeUser(w.deps);
    expect(session.getState()).toMatchObject({ initialized: true, user: null });
    expect(w.native.clearUser).toHaveBeenCalled();
  });

  it('without a token or a stored user nobody is signed in', async () => {
    await initializeUser(world({ user: stored }).deps);
    expect(session.getState()).toMatchObject({ initialized: true, user: null });
    await initializeUser(world({ token: 'tok' }).deps);
    expect(session.getState().user).toBeNull();
  });
});

describe('signing in and out', () => {
  it('a login answer with a token stores token, user and leaves guest mode', async () => {
    const w = world({ guest: true });
    expect(await signIn({ token: ' tok ', user: stored }, w.deps)).toBe(true);
    expect(w.native.storeToken).toHaveBeenCalledWith('tok', 'https://web.example');
    expect(w.state).toMatchObject({ token: 'tok', user: stored, guest: false });
    expect(session.getState().user).toBe(stored);
  });

  it.each([
    ['without a token', { user: stored }],
    ['with an empty token', { token: '  ', user: stored }],
    ['without a user', { token: 'tok' }],
  ])('an answer %s stores nothing', async (_name, answer) => {
    const w = world();
    expect(await signIn(answer, w.deps)).toBe(false);
    expect(w.native.storeToken).not.toHaveBeenCalled();
    expect(w.native.storeUser).not.toHaveBeenCalled();
    expect(session.getState().user).toBeNull();
  });

  it('sign-out falls back to the guest session when there is one', async () => {
    const w = world({ token: 'tok', user: stored, guestData: { servers: [] } });
    session.setState({ user: stored });
    await signOut(w.deps);
    expect(w.state).toMatchObject({ token: null, user: null, guest: true });
    expect(session.getState().user).toMatchObject({ id: 'guest' });

    const plain = world({ token: 'tok', user: stored });
    session.setState({ user: stored });
    await signOut(plain.deps);
    expect(plain.state).toMatchObject({ token: null, user: null, guest: false });
    expect(session.getState().user).toBeNull();
  });

  it('the login page signs in at once with a token and user the core still holds', async () => {
    expect(await resumeStoredSignIn(world({ user: stored }).deps)).toBe(false);
    expect(session.getState().user).toBeNull();
    expect(await resumeStoredSignIn(world({ token: 'tok', user: stored }).deps)).toBe(true);
    expect(session.getState().user).toBe(stored);
  });

  it('guest mode is entered and left through the core flag', async () => {
    const w = world();
    await enterGuestMode(w.deps);
    expect(w.state.guest).toBe(true);
    expect(session.getState().user).toMatchObject({ isGuest: true });
    await leaveGuestMode(w.deps);
    expect(w.state.guest).toBe(false);
    expect(session.getState().user).toBeNull();
  });
});
