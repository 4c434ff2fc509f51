import { describe, expect, it } from 'vitest';
import { createInstallRegistry } from './installRegistry';
import { FakeClock } from '../testing/fakeBridge';

describe('install registry', () => {
  it('holds three jobs, one per addon and game directory, and says when the last one ends', () => {
    const settled: unknown[] = [];
    const registry = createInstallRegistry({ clock: new FakeClock(), onSettled: (detail) => settled.push(detail) });
    const job = (addonKey: string, gameDir = 'C:\\Games\\WoW') => ({ id: addonKey, addonKey, addonId: addonKey, gameDir, folderNames: [] });
    const first = registry.register(job('1'));
    expect(registry.register(job('1', 'c:/games/wow/'))).toEqual({ ok: false, reason: 'duplicate' });
    expect(registry.register(job('1', 'D:\\Other'))).toMatchObject({ ok: true });
    expect(registry.register(job('2'))).toMatchObject({ ok: true });
    expect(registry.register(job('3'))).toEqual({ ok: false, reason: 'full' });
    expect(registry.jobsFor('c:/games/wow').map((j) => j.addonId)).toEqual(['1', '2']);
    for (const key of Object.keys(registry.store.getState().jobs)) registry.remove(key);
    expect(settled).toEqual([{ gameDir: 'C:\\Games\\WoW', addonId: '2' }]);
    expect(first.ok).toBe(true);
  });

  it('publishes progress at most every 150 ms, and status, step and the ends of the bar at once', async () => {
    const clock = new FakeClock();
    const registry = createInstallRegistry({ clock, onSettled: () => undefined });
    const registered = registry.register({ id: '1', addonKey: '1', addonId: 1, gameDir: '/g', folderNames: [] });
    const key = registered.ok ? registered.key : '';
    const published = () => registry.store.getState().jobs[key];
    registry.update(key, { progress: 10 });
    await clock.advance(149);
    expect(published()?.progress).toBe(0);
    await clock.advance(1);
    expect(published()?.progress).toBe(10);
    registry.update(key, { progress: 20 });
    registry.update(key, { progress: 30 });
    await clock.advance(149);
    expect(published()?.progress).toBe(10);
    await clock.advance(1);
    expect(published()?.progress).toBe(30);
    registry.update(key, { progress: 40, step: 'Extracting files...' });
    expect(published()).toMatchObject({ progress: 40, step: 'Extracting files...' });
    registry.update(key, { progress: 100 });
    expect(published()?.progress).toBe(100);
  });
});
