import { useTranslation } from 'react-i18next';
import { VIEW_KEY, VIEW_MODES, writePref, type ViewMode } from './browsePrefs';
import './browse.css';

const ICONS: Record<ViewMode, string> = { default: 'bi-view-stacked', simple: 'bi-list', grid: 'bi-grid-3x3-gap' };

/** Cards, compact list or grid; the choice is remembered for every browse list. */
export function ViewModeSwitch({ view, onChange }: { view: ViewMode; onChange: (view: ViewMode) => void }) {
  const { t } = useTranslation();
  return (
    <div className="browse-view-switch" role="group" aria-label={t('addonsPage.view.label')}>
      {VIEW_MODES.map((mode) => (
        <button
          type="button"
          key={mode}
          className={`icon-button${view === mode ? ' active' : ''}`}
          data-testid={`view-${mode}`}
          aria-pressed={view === mode}
          title={t(`addonsPage.view.${mode}`)}
          aria-label={t(`addonsPage.view.${mode}`)}
          onClick={() => {
            writePref(VIEW_KEY, mode);
            onChange(mode);
          }}
        >
          <i className={`bi ${ICONS[mode]}`} aria-hidden="true" />
        </button>
      ))}
    </div>
  );
}
