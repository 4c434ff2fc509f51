import * as Tooltip from '@radix-ui/react-tooltip';
import { I18nextProvider } from 'react-i18next';
import { useStore } from 'zustand';
import { TitleBar } from './TitleBar';
import { i18n } from '@/i18n/i18n';
import { frameStore } from './frameStore';
import { MainApp } from './MainApp';
import { SetupScreens } from '@/features/setup/SetupScreens';
import { getNative } from '@/native/native';

// Everything the page renders: the title bar from the start, then the installer screens (setup
// mode) or the main application once the start-up sequence has reached them.
export function Frame() {
  const showMain = useStore(frameStore, (state) => state.phase === 'main');
  const setup = useStore(frameStore, (state) => (state.phase === 'setup' ? state.setup : null));
  return (
    <I18nextProvider i18n={i18n}>
      <Tooltip.Provider delayDuration={400}>
        <TitleBar />
        {setup && <SetupScreens native={getNative()} context={setup.context} onFinished={setup.leave} />}
        {showMain && <MainApp />}
      </Tooltip.Provider>
    </I18nextProvider>
  );
}
