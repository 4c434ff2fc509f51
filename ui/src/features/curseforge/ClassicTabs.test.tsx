// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { createStore } from 'zustand/vanilla';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { i18n } from '@/i18n/i18n';
import type { ClassicPlace } from './classicEngine';
import { permissionStore, provideClassic, type ClassicProviders } from './classicPage';
import { ClassicTabContent } from './ClassicTabs';

function show(gameDir: string, folderProblem: string | null) {
  const places: ClassicPlace[] = [];
  const addonsFolderProblem = vi.fn(async () => folderProblem);
  provideClassic({
    engine: {
      purgeStaleUndo: async (place: ClassicPlace) => void places.push(place),
      installed: async () => [],
      findUpdate: async () => null,
    },
    service: {},
    jobs: createStore(() => ({ jobs: {} })),
    onSilentUpdatesCompleted: () => () => undefined,
    addonsFolderProblem,
  } as unknown as ClassicProviders);
  render(
    <I18nextProvider i18n={i18n}>
      <ClassicTabContent tab="myAddons" expansion="wotlk-classic" gamePath={`${gameDir}/Wow.exe`} serverId="s1" serverName="Realm" searchQuery="" />
    </I18nextProvider>,
  );
  return { places, addonsFolderProblem };
}

afterEach(cleanup);

describe('the permission dialogs of the Classic tabs', () => {
  it('opening with a protected AddOns folder offers to fix it', async () => {
    const { addonsFolderProblem } = show('/games/locked', 'Permission denied');
    const dialog = await screen.findByTestId('folder-permission-dialog');
    expect(dialog.textContent).toContain('Addon Folder Permission Issue');
    expect(dialog.textContent).toContain('Permission denied');
    expect(screen.getByTestId('permission-fix').textContent).toBe('Fix Automatically');
    expect(addonsFolderProblem).toHaveBeenCalledWith('/games/locked');
  });

  it('once closed, the folder dialog is not offered again by the other tab while the folder stays read-only', async () => {
    show('/games/closed', 'Permission denied');
    await screen.findByTestId('folder-permission-dialog');
    fireEvent.click(screen.getByText('Close'));
    cleanup();
    const { addonsFolderProblem } = show('/games/closed', 'Permission denied');
    await waitFor(() => expect(addonsFolderProblem).toHaveBeenCalled());
    await act(async () => undefined);
    expect(screen.queryByTestId('folder-permission-dialog')).toBeNull();
  });

  it('a writable folder opens nothing; an operation that hits a protected folder opens the permission dialog', async () => {
    const { places } = show('/games/open', null);
    await waitFor(() => expect(places).toHaveLength(1));
    expect(screen.queryByTestId('folder-permission-dialog')).toBeNull();
    expect(screen.queryByTestId('permission-error-dialog')).toBeNull();
    act(() => places[0]!.onPermissionError?.(new Error('EPERM')));
    expect((await screen.findByTestId('permission-error-dialog')).textContent).toContain('Permission Error');
    expect(permissionStore('/games/open').getState().permissionError).toBe(true);
  });
});
