import { describe, expect, it, vi } from 'vitest';
import { EventBus } from '@/native/eventBus';
import { UpdateController, type UpdateNative } from './updateController';
import { createUpdateStore, INITIAL_UPDATE_STATE, reduceUpdate, type UpdateAction, type UpdateState, type UpdateStatus } from './updateState';

const offer = { version: '2.1.0', notes: null };
const at = (status: UpdateStatus, progress = 0): UpdateState => ({ ...INITIAL_UPDATE_STATE, status, progress });

describe('update state transitions', () => {
  it.each<[string, UpdateState, UpdateAction, Partial<UpdateState>]>([
    ['an offer starts the download', at('idle'), { type: 'available', offer }, { status: 'downloading', progress: 0, version: '2.1.0' }],
    ['progress while downloading', at('downloading', 10), { type: 'progress', percent: 40 }, { status: 'downloading', progress: 40 }],
    ['progress alone means a download runs', at('idle'), { type: 'progress', percent: 7 }, { status: 'downloading', progress: 7 }],
    ['late progress keeps ready', at('ready', 100), { type: 'progress', percent: 99 }, { status: 'ready' }],
    ['late progress keeps the restart asked for', at('installing', 100), { type: 'progress', percent: 99 }, { status: 'installing' }],
    ['a garbled percentage reads as 0', at('downloading', 10), { type: 'progress', percent: 'x' }, { progress: 0 }],
    ['downloaded is ready at 100', at('downloading', 99), { type: 'downloaded', offer }, { status: 'ready', progress: 100, version: '2.1.0' }],
    ['any state fails on an error', at('downloading', 50), { type: 'error', message: 'bad signature' }, { status: 'error', lastError: 'bad signature' }],
    ['up to date after an error is idle', at('error'), { type: 'not-available' }, { status: 'idle' }],
    ['up to date keeps a running download', at('downloading', 30), { type: 'not-available' }, { status: 'downloading' }],
    ['up to date keeps ready', at('ready', 100), { type: 'not-available' }, { status: 'ready' }],
    ['install only from ready', at('downloading', 30), { type: 'install' }, { status: 'downloading' }],
    ['install from ready', at('ready', 100), { type: 'install' }, { status: 'installing' }],
    ['retry only from error', at('ready', 100), { type: 'retry' }, { status: 'ready' }],
    ['retry resets progress', { ...at('error', 60), lastError: 'x' }, { type: 'retry' }, { status: 'idle', progress: 0, lastError: '' }],
  ])('%s', (_name, state, action, expected) => {
    expect(reduceUpdate(state, action)).toMatchObject(expected);
  });
});

// The facade's update part over a real event bus, so the controller subscribes as it would in the page.
function fakeNative(overrides: Partial<Pick<UpdateNative, 'checkForUpdates' | 'installUpdate'>> = {}) {
  const bus = new EventBus();
  const on = (name: string) => (handler: (payload: never) => void) => bus.on(name, handler);
  const native = {
    checkForUpdates: vi.fn(() => Promise.resolve(null)),
    installUpdate: vi.fn(() => Promise.resolve(null)),
    onUpdateAvailable: on('update-available'),
    onUpdateProgress: on('update-progress'),
    onUpdateDownloaded: on('update-downloaded'),
    onUpdateError: on('update-error'),
    onUpdateNotAvailable: on('update-not-available'),
    ...overrides,
  } as unknown as UpdateNative & { checkForUpdates: ReturnType<typeof vi.fn>; installUpdate: ReturnType<typeof vi.fn> };
  return { native, bus };
}

describe('update indicator', () => {
  it('checks once on start and follows a full update to the restart', async () => {
    const { native, bus } = fakeNative();
    const store = createUpdateStore();
    const controller = new UpdateController(native, store);
    const stop = controller.start();
    expect(native.checkForUpdates).toHaveBeenCalledTimes(1);

    bus.emit('update-checking', null);
    expect(store.getState().status).toBe('idle');
    bus.emit('update-available', offer);
    const seen: number[] = [];
    for (const percent of [0, 40, 80, 99]) {
      bus.emit('update-progress', percent);
      seen.push(store.getState().progress);
    }
    expect(seen).toEqual([0, 40, 80, 99]);
    expect(store.getState().status).toBe('downloading');
    await controller.activate(); // a click while downloading does nothing
    expect(native.installUpdate).not.toHaveBeenCalled();

    bus.emit('update-progress', 100);
    bus.emit('update-downloaded', offer);
    expect(store.getState()).toMatchObject({ status: 'ready', progress: 100, version: '2.1.0' });
    await controller.activate();
    expect(native.installUpdate).toHaveBeenCalledTimes(1);
    expect(store.getState().status).toBe('installing');

    stop();
    bus.emit('update-error', 'late');
    expect(store.getState().status).toBe('installing');
    expect(native.checkForUpdates).toHaveBeenCalledTimes(1);
  });

  it('a failed start-up check is only logged; a failed retry shows the error again', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const failing = vi.fn(() => Promise.reject(new Error('core busy')));
    const { native, bus } = fakeNative({ checkForUpdates: failing });
    const store = createUpdateStore();
    const controller = new UpdateController(native, store);
    controller.start();
    await vi.waitFor(() => expect(error).toHaveBeenCalled());
    expect(store.getState().status).toBe('idle');

    bus.emit('update-error', 'Signature verification failed.');
    expect(store.getState()).toMatchObject({ status: 'error', lastError: 'Signature verification failed.' });
    await controller.activate();
    expect(failing).toHaveBeenCalledTimes(2);
    expect(store.getState()).toMatchObject({ status: 'error', lastError: 'core busy' });
    error.mockRestore();
  });

  it('a retry that succeeds goes back to idle and lets the events lead', async () => {
    const { native, bus } = fakeNative();
    const store = createUpdateStore();
    const controller = new UpdateController(native, store);
    controller.start();
    bus.emit('update-error', 'Download request failed with status: 500');
    await controller.activate();
    expect(store.getState()).toMatchObject({ status: 'idle', progress: 0 });
    bus.emit('update-available', offer);
    expect(store.getState().status).toBe('downloading');
  });

  it('a refused restart is an error, not a silent stop at "Restarting..."', async () => {
    const refused = vi.fn(() => Promise.reject({ code: 'NO_UPDATE', message: 'No downloaded update is ready to install.' }));
    const { native, bus } = fakeNative({ installUpdate: refused });
    const store = createUpdateStore();
    const controller = new UpdateController(native, store);
    controller.start();
    bus.emit('update-downloaded', offer);
    await controller.install();
    expect(store.getState()).toMatchObject({ status: 'error', lastError: 'No downloaded update is ready to install.' });
  });
});
