// Frame-wide display state, set by the start-up sequence before and while React renders.
import { createStore } from 'zustand/vanilla';

export interface FrameState {
  /** The name in the title bar. */
  title: string;
  platform: string;
  /** The program's version, as the core reports it. */
  appVersion: string;
  /** "starting" until the start-up sequence shows the main application. */
  phase: 'starting' | 'main';
}

export const frameStore = createStore<FrameState>(() => ({ title: 'Brimvale', platform: '', appVersion: '', phase: 'starting' }));
