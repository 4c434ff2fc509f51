import { describe, expect, it, vi } from 'vitest';
import { serverList, type ServerEntry } from '@/lib/session/userServers';
import { resolveHomeTarget } from './homeTarget';

function storageWith(setting: unknown) {
  const data = new Map<string, string>();
  if (setting !== undefined) data.set('defaultStartupPage', typeof setting === 'string' ? setting : JSON.stringify(setting));
  return { data, getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
}

const servers: ServerEntry[] = [{ s_id: 'abc' }, { s_name: 'no id' }, { s_id: 7 }];

describe('home redirect target', () => {
  it.each([
    ['no setting', undefined, '/servers'],
    ['unparsable', '{oops', '/servers'],
    ['servers page', { value: 'servers', label: 'Servers Page' }, '/servers'],
    ['a server by id', { value: 'server-abc' }, '/server/abc'],
    ['a numeric id', { value: 'server-7' }, '/server/7'],
    ['a server without id by position', { value: 'server-1' }, '/server/1'],
  ])('%s', async (_name, setting, target) => {
    const fetchServers = vi.fn(async () => servers);
    expect(await resolveHomeTarget({ storage: storageWith(setting), fetchServers })).toBe(target);
  });

  it('a deleted server falls back to the servers page and resets the setting', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const storage = storageWith({ value: 'server-gone', label: 'Gone' });
    expect(await resolveHomeTarget({ storage, fetchServers: async () => servers })).toBe('/servers');
    expect(JSON.parse(storage.data.get('defaultStartupPage') ?? '')).toEqual({ value: 'servers', label: 'Servers Page' });
    expect(warn).toHaveBeenCalled();
  });

  it('without a token or on a failure goes to the servers page and keeps the setting', async () => {
    const storage = storageWith({ value: 'server-abc' });
    const fetchServers = async (): Promise<ServerEntry[]> => {
      throw new Error('No token');
    };
    expect(await resolveHomeTarget({ storage, fetchServers })).toBe('/servers');
    expect(storage.data.get('defaultStartupPage')).toBe('{"value":"server-abc"}');
  });

  it('reads the server list in each stored form', () => {
    expect(serverList([{ s_id: 1 }, null])).toEqual([{ s_id: 1 }]);
    expect(serverList('[{"s_id":"a"}]')).toEqual([{ s_id: 'a' }]);
    expect(serverList({ x: { s_id: 'b' } })).toEqual([{ s_id: 'b' }]);
    expect(serverList('nonsense')).toEqual([]);
  });
});
