// The app-update state shared by the side navigation: what the core's self-update reported
// and what the user asked for (install, retry). The transitions are a pure function so that
// every event and action is decided in one place.
import { createStore, type StoreApi } from 'zustand/vanilla';
import type { UpdateOffer } from '@/native/commands';

export type UpdateStatus = 'idle' | 'downloading' | 'ready' | 'installing' | 'error';

export interface UpdateState {
  status: UpdateStatus;
  /** 0–100. */
  progress: number;
  /** The offered release's version, once the core named one. */
  version: string;
  lastError: string;
}

export type UpdateAction =
  | { type: 'available'; offer: unknown }
  | { type: 'progress'; percent: unknown }
  | { type: 'downloaded'; offer: unknown }
  | { type: 'error'; message: string }
  | { type: 'not-available' }
  | { type: 'install' }
  | { type: 'retry' };

export const INITIAL_UPDATE_STATE: UpdateState = { status: 'idle', progress: 0, version: '', lastError: '' };

function versionOf(offer: unknown, fallback: string): string {
  const version = (offer as Partial<UpdateOffer> | null)?.version;
  return typeof version === 'string' && version !== '' ? version : fallback;
}

function percentOf(value: unknown): number {
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) ? Math.min(100, Math.max(0, Math.floor(n))) : 0;
}

export function reduceUpdate(state: UpdateState, action: UpdateAction): UpdateState {
  switch (action.type) {
    case 'available':
      return { ...state, status: 'downloading', progress: 0, version: versionOf(action.offer, state.version), lastError: '' };
    case 'progress':
      // A late progress event must not take back "ready" nor the restart already asked for.
      if (state.status === 'ready' || state.status === 'installing') return { ...state, progress: percentOf(action.percent) };
      return { ...state, status: 'downloading', progress: percentOf(action.percent) };
    case 'downloaded':
      return { ...state, status: 'ready', progress: 100, version: versionOf(action.offer, state.version) };
    case 'error':
      return { ...state, status: 'error', lastError: action.message };
    case 'not-available':
      return state.status === 'downloading' || state.status === 'ready' || state.status === 'installing'
        ? state
        : { ...state, status: 'idle' };
    case 'install':
      return state.status === 'ready' ? { ...state, status: 'installing' } : state;
    case 'retry':
      return state.status === 'error' ? { ...state, status: 'idle', progress: 0, lastError: '' } : state;
  }
}

export type UpdateStore = StoreApi<UpdateState>;

export function createUpdateStore(): UpdateStore {
  return createStore<UpdateState>(() => ({ ...INITIAL_UPDATE_STATE }));
}

/** The page's one update state. */
export const updateStore = createUpdateStore();
