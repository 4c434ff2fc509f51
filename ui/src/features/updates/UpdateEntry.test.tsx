// @vitest-environment jsdom
import * as Tooltip from '@radix-ui/react-tooltip';
import { cleanup, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, describe, expect, it } from 'vitest';
import { i18n } from '@/i18n/i18n';
import { UpdateEntry } from './UpdateEntry';
import { INITIAL_UPDATE_STATE, updateStore, type UpdateStatus } from './updateState';

afterEach(() => {
  cleanup();
  updateStore.setState({ ...INITIAL_UPDATE_STATE });
});

function show(status: UpdateStatus, progress = 0) {
  updateStore.setState({ ...INITIAL_UPDATE_STATE, status, progress });
  return render(
    <I18nextProvider i18n={i18n}>
      <Tooltip.Provider>
        <UpdateEntry collapsed={false} />
      </Tooltip.Provider>
    </I18nextProvider>,
  );
}

describe('the side navigation update entry', () => {
  it('is absent while idle', () => {
    show('idle');
    expect(screen.queryByTestId('nav-update')).toBeNull();
  });

  it.each<[UpdateStatus, string, boolean]>([
    ['downloading', 'Downloading update...', false],
    ['ready', 'Restart to update', true],
    ['installing', 'Restarting...', false],
    ['error', 'Update failed. Click to retry', false],
  ])('%s reads "%s"', (status, label, dot) => {
    show(status, 40);
    const entry = screen.getByTestId('nav-update');
    expect(entry.textContent).toBe(label);
    expect(entry.getAttribute('aria-disabled')).toBe(String(status !== 'ready' && status !== 'error'));
    expect(screen.queryByTestId('update-dot') !== null).toBe(dot);
  });
});
