// Connects the update state to the core: the self-update events, the one check at start, and
// the user's Install and Retry.
import type { NativeFacade } from '@/native/facade';
import { reduceUpdate, type UpdateAction, type UpdateStore } from './updateState';

/** The part of the facade the indicator uses. */
export type UpdateNative = Pick<
  NativeFacade,
  | 'checkForUpdates'
  | 'installUpdate'
  | 'onUpdateAvailable'
  | 'onUpdateProgress'
  | 'onUpdateDownloaded'
  | 'onUpdateError'
  | 'onUpdateNotAvailable'
>;

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' ? message : String(error);
}

export class UpdateController {
  constructor(
    private readonly native: UpdateNative,
    private readonly store: UpdateStore,
  ) {}

  private dispatch(action: UpdateAction): void {
    this.store.setState(reduceUpdate(this.store.getState(), action));
  }

  /** Subscribes to the core's update events and asks once for an update; returns the unsubscribe. */
  start(): () => void {
    const offs = [
      this.native.onUpdateAvailable((offer) => this.dispatch({ type: 'available', offer })),
      this.native.onUpdateProgress((percent) => this.dispatch({ type: 'progress', percent })),
      this.native.onUpdateDownloaded((offer) => this.dispatch({ type: 'downloaded', offer })),
      this.native.onUpdateError((message) => this.dispatch({ type: 'error', message: messageOf(message) })),
      this.native.onUpdateNotAvailable(() => this.dispatch({ type: 'not-available' })),
    ];
    // At start-up a failed check is no news for the user: it is logged and the entry stays hidden.
    this.native.checkForUpdates().catch((error: unknown) => console.error('[Updater] Update check failed:', error));
    return () => offs.forEach((off) => off());
  }

  /** Restarts into the downloaded update; only when one is ready. */
  async install(): Promise<void> {
    if (this.store.getState().status !== 'ready') return;
    this.dispatch({ type: 'install' });
    try {
      await this.native.installUpdate();
    } catch (error) {
      this.dispatch({ type: 'error', message: messageOf(error) });
    }
  }

  /** A new check after a failure; only in the error state. */
  async retry(): Promise<void> {
    if (this.store.getState().status !== 'error') return;
    this.dispatch({ type: 'retry' });
    try {
      await this.native.checkForUpdates();
    } catch (error) {
      this.dispatch({ type: 'error', message: messageOf(error) });
    }
  }

  /** What a click on the side-navigation entry does in the current state. */
  activate(): Promise<void> {
    const { status } = this.store.getState();
    if (status === 'ready') return this.install();
    if (status === 'error') return this.retry();
    return Promise.resolve();
  }
}
