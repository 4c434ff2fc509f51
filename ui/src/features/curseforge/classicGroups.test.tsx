// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { createStore } from 'zustand/vanilla';
import { afterEach, describe, expect, it } from 'vitest';
import { openGroupsFile, type GroupsIo } from '@/components/groups/groupsStorage';
import { toasts } from '@/components/toasts/toastStore';
import { i18n } from '@/i18n/i18n';
import type { ClassicPlace } from './classicEngine';
import { classicGroups } from './classicGroups';
import type { ClassicProviders } from './classicPage';
import { InstalledClassic } from './InstalledClassic';
import type { InstalledClassic as Entry } from './tracking';

function fakeIo(files: Map<string, string>): GroupsIo & { writes: string[] } {
  const writes: string[] = [];
  return {
    writes,
    path: async (name) => `/data/${name}`,
    read: async (path) => files.get(path) ?? null,
    write: async (path, text) => {
      writes.push(path);
      files.set(path, text);
    },
  };
}

function entry(id: number, title: string): Entry {
  return {
    id, title, localVersion: '1.0', author: 'someone', disableUpdates: false, corrupted: false, missingFolders: [],
    featured_image: '', modules: [title.replace(/ /g, '')], gameVersions: ['3.4.4'], record: { apiData: {}, links: {} }, websiteUrl: '',
  } as unknown as Entry;
}

function show(serverId: string) {
  const providers = {
    engine: {
      purgeStaleUndo: async () => undefined,
      installed: async () => [entry(2202, 'Bag Warden'), entry(2201, 'Chat Tidy')],
      findUpdate: async () => null,
    },
    service: {},
    jobs: createStore(() => ({ jobs: {} })),
    onSilentUpdatesCompleted: () => () => undefined,
    addonsFolderProblem: async () => null,
  } as unknown as ClassicProviders;
  const place: ClassicPlace = { gameDir: `/games/${serverId}`, expansion: 'wotlk-classic', serverName: 'Realm' };
  render(
    <I18nextProvider i18n={i18n}>
      <InstalledClassic providers={providers} place={place} serverId={serverId} searchQuery="" />
    </I18nextProvider>,
  );
}

const rowOf = (id: number) => document.querySelector(`[data-testid="classic-installed-row"][data-addon-id="${id}"]`) as HTMLElement;
const shownIds = () => [...document.querySelectorAll('[data-testid="classic-installed-row"]')].map((row) => row.getAttribute('data-addon-id'));

async function createFolder(name: string) {
  fireEvent.click(screen.getByTestId('manage-groups'));
  fireEvent.click(await screen.findByTestId('group-new'));
  fireEvent.change(screen.getByTestId('group-name'), { target: { value: name } });
  fireEvent.click(screen.getByTestId('group-save'));
  await waitFor(() => expect(screen.getAllByTestId('group-item').map((item) => item.textContent)).toContain(`${name}0`));
  fireEvent.click(screen.getByText('Close'));
}

afterEach(() => {
  cleanup();
  toasts.store.setState({ toasts: [] });
});

describe('folders on the Classic My Addons', () => {
  it('assigns an addon to a folder, filters by it, and saves a file that reads back', async () => {
    const files = new Map<string, string>();
    const io = fakeIo(files);
    const holder = classicGroups('wotlk-classic', 'srv-a', io);
    show('srv-a');
    await screen.findAllByTestId('classic-installed-row');
    await createFolder('Raid');

    fireEvent.click(within(rowOf(2202)).getByTestId('classic-row-menu'));
    fireEvent.click(await screen.findByTestId('classic-menu-add-group'));
    fireEvent.click(await screen.findByTestId('group-choice'));
    fireEvent.click(screen.getByTestId('group-move'));
    await waitFor(() => expect(within(rowOf(2202)).getByTestId('group-chip').textContent).toBe('Raid'));
    expect(within(rowOf(2201)).queryByTestId('group-chip')).toBeNull();

    const folderId = holder.store.getState().groups.folders[0]!.id;
    const filter = screen.getByTestId('group-filter');
    for (const [value, ids] of [[folderId, ['2202']], ['ungrouped', ['2201']], ['all', ['2202', '2201']]] as const) {
      fireEvent.change(filter, { target: { value } });
      await waitFor(() => expect(shownIds()).toEqual(ids));
    }

    // Saved after the pause, under the Classic name only, keyed by the mod id.
    const path = '/data/addon-grouping-wotlk-classic-srv-a.json';
    await waitFor(() => expect(JSON.parse(files.get(path) ?? '{}').addons).toEqual({ '2202': { folderIds: [folderId] } }));
    expect(new Set(io.writes)).toEqual(new Set([path]));
    const again = openGroupsFile('addon-grouping-wotlk-classic-srv-a.json', io);
    await again.loaded;
    expect(again.store.getState().groups.folders.map((g) => [g.name, g.addonIds])).toEqual([['Raid', ['2202']]]);
  });

  it('keeps an unreadable file as it is and tells the user', async () => {
    const path = '/data/addon-grouping-wotlk-classic-srv-b.json';
    const files = new Map([[path, '{ not json']]);
    const io = fakeIo(files);
    const holder = classicGroups('wotlk-classic', 'srv-b', io);
    show('srv-b');
    await screen.findAllByTestId('classic-installed-row');
    await holder.loaded;
    expect(toasts.store.getState().toasts.map((toast) => toast.message)).toContain(i18n.t('addonsPage.groups.unreadable'));
    await createFolder('Raid');
    cleanup(); // leaving the tab saves what is pending
    await holder.flush();
    expect(io.writes).toEqual([]);
    expect(files.get(path)).toBe('{ not json');
  });
});
