// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { i18n } from '@/i18n/i18n';
import { EventBus } from '@/native/eventBus';
import { PageError } from '@/native/errors';
import { SetupScreens, type SetupScreensNative } from './SetupScreens';

afterEach(cleanup);

const context = { active: true, isDev: false, installDir: '/home/u/.local/share/Brimvale' };

// The core's side of Continue: progress events while finish_setup runs, then its answer.
function fakeNative(finish: (bus: EventBus) => Promise<null>) {
  const bus = new EventBus();
  const native = {
    platform: 'linux',
    setAppLanguage: vi.fn(async (code: unknown) => String(code)),
    finishSetup: vi.fn(() => finish(bus)),
    showOpenDialog: vi.fn(async () => []),
    onSetupInstallProgress: (handler: (payload: { percent: number; step: string }) => void) => bus.on('setup-install-progress', handler),
  } as unknown as SetupScreensNative & { finishSetup: ReturnType<typeof vi.fn> };
  return { native, bus };
}

function open(native: SetupScreensNative) {
  const onFinished = vi.fn();
  render(
    <I18nextProvider i18n={i18n}>
      <SetupScreens native={native} context={context} onFinished={onFinished} />
    </I18nextProvider>,
  );
  return onFinished;
}

async function continueFromReady() {
  fireEvent.click(screen.getByTestId('setup-next'));
  const button = screen.getByTestId('setup-continue') as HTMLButtonElement;
  expect(button.disabled).toBe(true);
  fireEvent.click(screen.getByTestId('setup-accept'));
  expect(button.disabled).toBe(false);
  await act(async () => {
    fireEvent.click(button);
  });
}

describe('installer screens', () => {
  it('installs into the suggested folder and shows the core\'s steps', async () => {
    let release: () => void = () => undefined;
    const { native, bus } = fakeNative(
      () =>
        new Promise((resolve) => {
          release = () => resolve(null);
        }),
    );
    const onFinished = open(native);
    await continueFromReady();
    expect(native.finishSetup).toHaveBeenCalledWith('/home/u/.local/share/Brimvale');
    act(() => bus.emit('setup-install-progress', { percent: 140, step: 'registering' }));
    expect(screen.getByTestId('setup-step').textContent).toBe('Updating install information...');
    expect(screen.getByTestId('setup-percent').textContent).toBe('100%');
    act(() => bus.emit('setup-install-progress', { percent: 12, step: 'unpacking' }));
    expect(screen.getByTestId('setup-step').textContent).toBe('Preparing...');
    await act(async () => release());
    expect(onFinished).toHaveBeenCalledTimes(1);
  });

  it.each<[string, number, boolean]>([
    ['a refusal before the hand-over returns to the ready screen with the message', 82, false],
    ['a failure after the hand-over still opens the application', 99, true],
  ])('%s', async (_name, reached, finished) => {
    const spy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { native } = fakeNative(async (bus) => {
      bus.emit('setup-install-progress', { percent: reached, step: 'copying' });
      throw new PageError('Could not copy /a to /b: No space left on device', { code: 'IO_ERROR' });
    });
    const onFinished = open(native);
    await continueFromReady();
    expect(onFinished).toHaveBeenCalledTimes(finished ? 1 : 0);
    if (!finished) {
      expect(screen.getByTestId('setup-folder')).toBeTruthy();
      expect(screen.getByTestId('setup-error').textContent).toBe('Could not copy /a to /b: No space left on device');
    }
    spy.mockRestore();
  });
});
