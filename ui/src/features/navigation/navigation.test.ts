import { describe, expect, it } from 'vitest';
import { moveItem, nearestSlot, slotShift } from '@/components/useDragReorder';
import { readPinned, reconcilePinned, writePinned, type PinnedServer } from '@/lib/session/pinnedServers';
import { isCollapsed, parseSidebarSettings } from './sidebarSettings';

const pin = (s_id: string | null, index: number, name = '', logo = ''): PinnedServer => ({ s_id, index, name, logo });

describe('pinned servers', () => {
  const servers = [
    { s_id: 'b', s_name: 'Kezan', s_image: 'https://web.example/kezan.png' },
    { s_name: 'No id' },
    { s_id: 'a', s_name: 'Nordrassil' },
  ];

  it('keeps live entries in stored order with fresh names, logos and indexes', () => {
    const stored = [pin('a', 0, 'Old name'), pin('gone', 1, 'Deleted'), pin(null, 1, 'No id'), pin('b', 2), pin('a', 5)];
    expect(reconcilePinned(stored, servers)).toEqual([
      pin('a', 2, 'Nordrassil', 'public/default-image.jpg'),
      pin(null, 1, 'No id', 'public/default-image.jpg'),
      pin('b', 0, 'Kezan', 'https://web.example/kezan.png'),
    ]);
  });

  it('an entry without id only matches a server without id at its index', () => {
    expect(reconcilePinned([pin(null, 0), pin(null, 1)], servers)).toEqual([pin(null, 1, 'No id', 'public/default-image.jpg')]);
  });

  it('leaves the stored list alone when the server list is empty or unavailable', () => {
    const stored = [pin('a', 0, 'Nordrassil')];
    expect(reconcilePinned(stored, [])).toEqual(stored);
  });

  it('never stores image data, and reads back what it stored per kind of user', () => {
    const data = new Map<string, string>();
    const storage = { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
    writePinned(storage, true, [pin('g1', 0, 'Guest server', 'data:image/png;base64,AAAA'), pin('g2', 1, 'Two', '/logo.png')]);
    expect(data.get('pinnedServers_guest')).not.toContain('base64');
    expect(readPinned(storage, true)).toEqual([pin('g1', 0, 'Guest server', ''), pin('g2', 1, 'Two', '/logo.png')]);
    expect(readPinned(storage, false)).toEqual([]);
    data.set('pinnedServers', 'not json');
    expect(readPinned(storage, false)).toEqual([]);
  });

  it('reorders: nearest slot, neighbours shift one slot, the item moves', () => {
    expect(nearestSlot([20, 60, 100], 75)).toBe(1);
    expect(nearestSlot([20, 60, 100], 500)).toBe(2);
    expect([0, 1, 2, 3].map((i) => slotShift(i, 0, 2))).toEqual([2, -1, -1, 0]);
    expect([0, 1, 2, 3].map((i) => slotShift(i, 3, 1))).toEqual([0, 1, 1, -2]);
    expect(moveItem(['a', 'b', 'c', 'd'], 0, 2)).toEqual(['b', 'c', 'a', 'd']);
    expect(moveItem(['a', 'b', 'c', 'd'], 3, 1)).toEqual(['a', 'd', 'b', 'c']);
  });
});

describe('sidebar settings', () => {
  it('defaults to compact, and reads a stored record', () => {
    expect(parseSidebarSettings(null)).toMatchObject({ compactMode: true, autoHide: false, animationSpeed: 'default' });
    expect(parseSidebarSettings('{"compactMode":false,"autoHide":true,"animationSpeed":"slow"}')).toMatchObject({
      compactMode: false,
      autoHide: true,
      animationSpeed: 'slow',
    });
    expect(parseSidebarSettings('{"animationSpeed":"warp"}').animationSpeed).toBe('default');
  });

  it.each([
    [{ compactMode: true, autoHide: false }, false, true],
    [{ compactMode: false, autoHide: false }, false, false],
    [{ compactMode: false, autoHide: true }, false, true],
    [{ compactMode: false, autoHide: true }, true, false],
  ])('%o, hovered %s -> collapsed %s', (flags, hovered, collapsed) => {
    expect(isCollapsed(parseSidebarSettings(flags), hovered)).toBe(collapsed);
  });
});
