import * as Tooltip from '@radix-ui/react-tooltip';
import { I18nextProvider } from 'react-i18next';
import { useStore } from 'zustand';
import { TitleBar } from './TitleBar';
import { i18n } from '@/i18n/i18n';
import { frameStore } from './frameStore';
import { MainApp } from './MainApp';

// Everything the page renders: the title bar from the start, the main application once the
// start-up sequence has reached it.
export function Frame() {
  const showMain = useStore(frameStore, (state) => state.phase === 'main');
  return (
    <I18nextProvider i18n={i18n}>
      <Tooltip.Provider delayDuration={400}>
        <TitleBar />
        {showMain && <MainApp />}
      </Tooltip.Provider>
    </I18nextProvider>
  );
}
