// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { createStore } from 'zustand/vanilla';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PAGINATION_EVENT, PAGINATION_KEY } from '@/components/browse/browsePrefs';
import { i18n } from '@/i18n/i18n';
import { BrowseClassic } from './BrowseClassic';
import { installedStore, type ClassicProviders } from './classicPage';
import type { CfAddon } from './model';
import type { InstalledClassic } from './tracking';

// Each test its own game folder: Browse keeps what it showed per folder for the page's lifetime.
let GAME = '';
let place = { gameDir: GAME, expansion: 'wotlk-classic' };
let folders = 0;
const addon = (id: number): CfAddon => ({ id, name: `Addon ${id}`, authors: [{ name: 'Ann' }] });
const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => addon(from + i));

/** 45 results: pages of 20, 20 and 5; the second page repeats one addon of the first, as CurseForge does when the order shifts. */
const PAGES: Record<number, CfAddon[]> = { 1: range(1, 20), 2: [addon(20), ...range(21, 39)], 3: range(40, 44) };

const searchAddons = vi.fn(async ({ page }: { page: number }) => ({ addons: PAGES[page] ?? [], totalCount: 45 }));

function show() {
  const providers = {
    engine: { install: vi.fn(async () => true), installed: async () => [] },
    service: { searchAddons, getCategories: async () => ({ parentCategories: [], childCategories: {} }) },
    jobs: createStore(() => ({ jobs: {} })),
  } as unknown as ClassicProviders;
  render(
    <I18nextProvider i18n={i18n}>
      <BrowseClassic providers={providers} place={place} searchQuery="" />
    </I18nextProvider>,
  );
  const ids = () => screen.queryAllByTestId('classic-card').map((card) => Number(card.getAttribute('data-addon-id')));
  return { searchAddons, ids, providers };
}

beforeEach(() => {
  GAME = `/games/browse-${++folders}`;
  place = { gameDir: GAME, expansion: 'wotlk-classic' };
  searchAddons.mockClear();
  window.localStorage.clear();
  installedStore(GAME).setState({ entries: [], updates: {}, loaded: true });
});
afterEach(cleanup);

describe('Classic browse paging, views and hide-installed', () => {
  it('infinite mode appends pages while the end of the list is in reach, each addon once', async () => {
    // jsdom lays nothing out: the end of the list is always in view, so every page is asked for.
    const { searchAddons, ids } = show();
    await waitFor(() => expect(ids()).toHaveLength(44));
    expect(ids()).toEqual(range(1, 44).map((a) => a.id));
    expect(searchAddons.mock.calls.map(([options]) => options.page)).toEqual([1, 2, 3]);
    expect(screen.queryByTestId('pager')).toBeNull();
  });

  it('coming back shows what was left without asking again; another paging mode loads afresh', async () => {
    const first = show();
    await waitFor(() => expect(first.ids()).toHaveLength(44));
    cleanup();
    const again = show();
    expect(again.ids()).toHaveLength(44);
    expect(searchAddons).toHaveBeenCalledTimes(3);
    cleanup();
    window.localStorage.setItem(PAGINATION_KEY, 'pages');
    const paged = show();
    await waitFor(() => expect(paged.ids()).toHaveLength(20));
    expect(searchAddons).toHaveBeenCalledTimes(4);
  });

  it('a search that failed is asked again on coming back', async () => {
    searchAddons.mockRejectedValueOnce(new Error('CurseForge API error: 503'));
    show();
    await screen.findByTestId('classic-browse-error');
    cleanup();
    const again = show();
    await waitFor(() => expect(again.ids()).toHaveLength(44));
    expect(screen.queryByTestId('classic-browse-error')).toBeNull();
  });

  it('right-clicking a card offers Install and details, or the installed addon\'s menu', async () => {
    window.localStorage.setItem(PAGINATION_KEY, 'pages');
    installedStore(GAME).setState({ entries: [{ id: 2, title: 'Addon 2', gameVersions: ['3.4.4'], modules: ['A2'], record: {} }] as unknown as InstalledClassic[] });
    const { ids, providers } = show();
    await waitFor(() => expect(ids()).toHaveLength(20));
    const card = (id: number) => screen.getAllByTestId('classic-card').find((c) => c.getAttribute('data-addon-id') === String(id))!;
    const menuItems = () => [...screen.getByTestId('classic-menu').querySelectorAll('.menu-item')].map((b) => b.getAttribute('data-testid'));

    fireEvent.contextMenu(card(2));
    expect(menuItems()).toEqual(['classic-menu-reinstall', 'classic-menu-details', 'classic-menu-versions', 'classic-menu-toggle', 'classic-menu-view', 'classic-menu-report', 'classic-menu-folder', 'classic-menu-delete']);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByTestId('classic-menu')).toBeNull();

    fireEvent.contextMenu(card(3));
    expect(menuItems()).toEqual(['classic-menu-install', 'classic-menu-details']);
    fireEvent.click(screen.getByTestId('classic-menu-install'));
    await waitFor(() => expect(providers.engine.install).toHaveBeenCalledWith(expect.objectContaining({ id: 3 }), place));
  });

  it('pages mode shows one page at a time and the page input goes to a page', async () => {
    window.localStorage.setItem(PAGINATION_KEY, 'pages');
    const { searchAddons, ids } = show();
    await waitFor(() => expect(ids()).toHaveLength(20));
    expect(screen.getByTestId('pager').textContent).toContain('/ 3');
    fireEvent.click(screen.getByTestId('pager-next'));
    await waitFor(() => expect(ids()[0]).toBe(20));
    expect(ids()).toHaveLength(20);
    const input = screen.getByTestId('pager-input');
    fireEvent.change(input, { target: { value: '9' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    await waitFor(() => expect(ids()).toEqual(range(40, 44).map((a) => a.id)));
    expect(searchAddons.mock.calls.map(([options]) => options.page)).toEqual([1, 2, 3]);
  });

  it('switching the paging mode in the settings starts again at page 1', async () => {
    window.localStorage.setItem(PAGINATION_KEY, 'pages');
    const { ids } = show();
    await waitFor(() => expect(ids()).toHaveLength(20));
    fireEvent.click(screen.getByTestId('pager-next'));
    await waitFor(() => expect(ids()[0]).toBe(20));
    act(() => {
      window.localStorage.setItem(PAGINATION_KEY, 'infinite');
      window.dispatchEvent(new CustomEvent(PAGINATION_EVENT, { detail: { mode: 'infinite' } }));
    });
    await waitFor(() => expect(ids()).toHaveLength(44));
    expect(ids()[0]).toBe(1);
  });

  it('hide-installed leaves installed addons out and is remembered; the view is remembered', async () => {
    window.localStorage.setItem(PAGINATION_KEY, 'pages');
    installedStore(GAME).setState({ entries: [{ id: 2 }, { id: 5 }] as InstalledClassic[] });
    const { ids } = show();
    await waitFor(() => expect(ids()).toHaveLength(20));
    fireEvent.click(screen.getByTestId('hide-installed'));
    expect(ids()).not.toContain(2);
    expect(ids()).not.toContain(5);
    expect(ids()).toHaveLength(18);
    expect(window.localStorage.getItem('brimvale_browse_hide_installed')).toBe('true');

    fireEvent.click(screen.getByTestId('view-simple'));
    expect(screen.getByTestId('classic-list').className).toContain('view-simple');
    expect(window.localStorage.getItem('brimvale_browse_view_mode')).toBe('simple');
  });
});
