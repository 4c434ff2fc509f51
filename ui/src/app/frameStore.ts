// Frame-wide display state, set by the start-up sequence before and while React renders.
import { createStore } from 'zustand/vanilla';
import type { SetupContext } from '@/native/commands';

export interface FrameState {
  /** The name in the title bar. */
  title: string;
  platform: string;
  /** The program's version, as the core reports it. */
  appVersion: string;
  /** "starting" until the start-up sequence shows the installer screens or the main application. */
  phase: 'starting' | 'setup' | 'main';
  /** In setup mode: what the core suggested, and how to go on to the main application. */
  setup: { context: SetupContext; leave: () => void } | null;
  /** The installer has handed over and this process is ending: start nothing new (no update check). */
  handedOver: boolean;
}

export const frameStore = createStore<FrameState>(() => ({
  title: 'Brimvale',
  platform: '',
  appVersion: '',
  phase: 'starting',
  setup: null,
  handedOver: false,
}));
