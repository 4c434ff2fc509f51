// Uploader names from public-user-info: three lookups at a time, each answer remembered, and
// an id that failed is not asked again for ten minutes.
import { useEffect } from 'react';
import { useStore } from 'zustand';
import { createStore } from 'zustand/vanilla';
import { publicUserInfo } from '@/lib/webService';

export const AUTHOR_PARALLEL = 3;
export const AUTHOR_RETRY_MS = 600_000;

export type AuthorState = { kind: 'loading' } | { kind: 'known'; name: string; avatar?: string } | { kind: 'failed'; at: number };

const store = createStore<{ authors: Record<string, AuthorState> }>(() => ({ authors: {} }));
const waiting: string[] = [];
let running = 0;

function pump(): void {
  while (running < AUTHOR_PARALLEL && waiting.length > 0) {
    const id = waiting.shift() as string;
    running += 1;
    publicUserInfo(id)
      .then((info) => {
        const name = String(info.display_name ?? '').trim();
        return name ? ({ kind: 'known', name, avatar: info.avatar_url } as const) : ({ kind: 'failed', at: Date.now() } as const);
      })
      .catch(() => ({ kind: 'failed', at: Date.now() }) as const)
      .then((state) => {
        store.setState({ authors: { ...store.getState().authors, [id]: state } });
        running -= 1;
        pump();
      });
  }
}

export function requestAuthor(id: string): void {
  const known = store.getState().authors[id];
  if (known && (known.kind !== 'failed' || Date.now() - known.at < AUTHOR_RETRY_MS)) return;
  store.setState({ authors: { ...store.getState().authors, [id]: { kind: 'loading' } } });
  waiting.push(id);
  pump();
}

export function useAuthor(id: string | null): AuthorState | undefined {
  useEffect(() => {
    if (id) requestAuthor(id);
  }, [id]);
  return useStore(store, (state) => (id ? state.authors[id] : undefined));
}
