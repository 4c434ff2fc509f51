// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toasts } from '@/components/toasts/toastStore';
import { i18n } from '@/i18n/i18n';
import { ClassicCodesDialog } from './ClassicCodesDialog';
import { installedStore, type ClassicProviders } from './classicPage';
import { exportCode, parseImportCode } from '@/lib/addonCodes';
import type { CfAddon } from './model';
import type { InstalledClassic } from './tracking';

const place = { gameDir: '/games/codes', expansion: 'wotlk-classic' };

function show(mode: 'import' | 'export', options: { entries?: InstalledClassic[]; failing?: number[]; unknown?: number[] } = {}) {
  const install = vi.fn(async (addon: CfAddon) => !options.failing?.includes(addon.id));
  const getAddonDetails = vi.fn(async (id: number) => {
    if (options.unknown?.includes(id)) throw new Error('CurseForge API error: 404 Not Found');
    return { id, name: `Mod ${id}` };
  });
  const providers = { engine: { install, installed: async () => [], findUpdate: async () => null }, service: { getAddonDetails } } as unknown as ClassicProviders;
  render(
    <I18nextProvider i18n={i18n}>
      <ClassicCodesDialog mode={mode} providers={providers} place={place} entries={options.entries ?? []} onClose={() => undefined} />
    </I18nextProvider>,
  );
  return { install };
}

const runImport = (code: string) => {
  fireEvent.change(screen.getByTestId('classic-import-code'), { target: { value: code } });
  fireEvent.click(screen.getByTestId('classic-import-run'));
};
const messages = () => toasts.store.getState().toasts.map((toast) => toast.message);

beforeEach(() => {
  toasts.store.setState({ toasts: [] });
  installedStore(place.gameDir).setState({ entries: [], updates: {}, loaded: true });
});
afterEach(cleanup);

describe('the Classic codes dialog', () => {
  it('imports each id once, in turn; an addon whose details are unavailable still installs by id', async () => {
    const { install } = show('import', { unknown: [9] });
    runImport(exportCode([7, 9, 7]));
    await waitFor(() => expect(screen.getByTestId('classic-import-phase').textContent).toBe('Import complete. 2 / 2'));
    expect(install.mock.calls.map(([addon]) => [addon.id, addon.name])).toEqual([
      [7, 'Mod 7'],
      [9, 'Addon 9'],
    ]);
    expect(screen.getAllByTestId('classic-import-row').map((row) => row.getAttribute('data-status'))).toEqual(['imported', 'imported']);
    await waitFor(() => expect(messages()).toContain('Addons imported successfully!'));
  });

  it('reports no success when one install failed', async () => {
    show('import', { failing: [8] });
    runImport(exportCode([7, 8]));
    await waitFor(() => expect(screen.getByTestId('classic-import-phase').textContent).toBe('Import complete. 2 / 2'));
    expect(screen.getAllByTestId('classic-import-row').map((row) => row.getAttribute('data-status'))).toEqual(['imported', 'failed']);
    expect(messages()).not.toContain('Addons imported successfully!');
  });

  it('refuses a bad code without installing anything', () => {
    const { install } = show('import');
    runImport(btoa('["7", true]'));
    expect(screen.getByTestId('classic-import-error').textContent).toBe('Invalid import code. Please check and try again.');
    expect(install).not.toHaveBeenCalled();
  });

  it('exports the tracked ids that are picked', () => {
    const entries = [{ id: 11, title: 'One' }, { id: 12, title: 'Two' }, { id: 13, title: 'Three' }] as InstalledClassic[];
    show('export', { entries });
    fireEvent.click(screen.getByLabelText('Two'));
    fireEvent.click(screen.getByTestId('classic-export-run'));
    expect(screen.getByTestId('classic-export-ready').textContent).toBe('Your export code is ready! Copy it and share it with your friends.');
    expect(parseImportCode((screen.getByTestId('classic-export-code') as HTMLTextAreaElement).value)).toEqual([11, 13]);
  });
});
