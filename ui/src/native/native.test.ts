import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { NativeBuildHooks } from './native';

// The transport stands in for the core and records, in order, what the build asks of it.
const core = vi.hoisted(() => ({
  steps: [] as string[],
  failing: new Set<string>(),
}));
vi.mock('./transport', () => ({
  startTransport: () => {
    core.steps.push('transport');
    return 'serve';
  },
  invoke: (name: string) => {
    core.steps.push(`call ${name}`);
    if (core.failing.has(name)) return Promise.reject(new Error(`${name} failed`));
    if (name === 'get_user_data_path') return Promise.resolve('/home/player/.config/brimvale');
    if (name === 'get_app_info') return Promise.resolve({ platform: 'linux', version: '2.0.4' });
    return Promise.reject(new Error(`unexpected command ${name}`));
  },
  listen: () => () => undefined,
}));

// Each test gets a page that has not built its facade yet.
async function freshPage() {
  vi.resetModules();
  return import('./native');
}

beforeEach(() => {
  vi.restoreAllMocks();
  core.steps.length = 0;
  core.failing.clear();
});

describe('buildNativeFacade', () => {
  it.each([
    { failing: [] as string[], label: 'the core answers' },
    { failing: ['get_user_data_path', 'get_app_info'], label: 'the first calls fail' },
  ])('runs the start-up hooks around the first calls when $label', async ({ failing }) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    for (const name of failing) core.failing.add(name);
    const page = await freshPage();
    const seen: unknown[] = [];
    let readyInHook: boolean | undefined;
    const waiter = page.whenNativeReady().then(() => core.steps.push('ready waiter'));

    const native = await page.buildNativeFacade({
      beforeFirstCall: (facade) => {
        seen.push(facade);
        core.steps.push('beforeFirstCall');
      },
      onReady: (facade) => {
        seen.push(facade);
        readyInHook = page.isNativeReady();
        core.steps.push('onReady');
      },
    });
    await waiter;

    expect(core.steps).toEqual([
      'transport',
      'beforeFirstCall',
      'call get_user_data_path',
      'call get_app_info',
      'onReady',
      'ready waiter',
    ]);
    expect(readyInHook).toBe(true);
    expect(seen).toHaveLength(2);
    expect(seen[0]).toBe(native);
    expect(seen[1]).toBe(native);
    expect(page.getNative()).toBe(native);
    expect(console.error).toHaveBeenCalledTimes(failing.length);
  });

  it('builds once: a later build shares the first and its hooks never run', async () => {
    const page = await freshPage();
    const late: NativeBuildHooks = { beforeFirstCall: vi.fn(), onReady: vi.fn() };
    const first = page.buildNativeFacade();
    const second = page.buildNativeFacade(late);
    expect(second).toBe(first);
    expect(await second).toBe(await first);
    expect(late.beforeFirstCall).not.toHaveBeenCalled();
    expect(late.onReady).not.toHaveBeenCalled();
    expect(core.steps.filter((step) => step === 'transport')).toHaveLength(1);
  });

  it('is not ready before the build', async () => {
    const page = await freshPage();
    expect(page.isNativeReady()).toBe(false);
    expect(() => page.getNative()).toThrow('Native bridge is not ready.');
  });
});
