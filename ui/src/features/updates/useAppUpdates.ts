// Starts the update indicator once the main application mounts, and gives the side
// navigation's entry the controller to act through.
import { useEffect } from 'react';
import { whenNativeReady } from '@/native/native';
import { UpdateController } from './updateController';
import { updateStore } from './updateState';

let controller: UpdateController | null = null;

export function updateController(): UpdateController | null {
  return controller;
}

/** One subscription and one check per mount of the main application, unless `enabled` is false. */
export function useAppUpdates(enabled = true): void {
  useEffect(() => {
    if (!enabled) return undefined;
    let stop: (() => void) | null = null;
    let cancelled = false;
    void whenNativeReady().then((native) => {
      if (cancelled) return;
      controller = new UpdateController(native, updateStore);
      stop = controller.start();
    });
    return () => {
      cancelled = true;
      stop?.();
      controller = null;
    };
  }, [enabled]);
}
