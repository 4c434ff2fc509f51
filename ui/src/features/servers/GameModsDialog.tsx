import * as Dialog from '@radix-ui/react-dialog';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { focusDialogItself } from '@/components/dialogFocus';
import { Spinner } from '@/components/Spinner';
import { showToastMessage } from '@/components/toasts/toastStore';
import { getNative } from '@/native/native';
import { modState, toggledValue, writeSetting, type ModSetting, type ModState } from './gameConfig';

const TOGGLES: { setting: Exclude<ModSetting, 'screenshotQuality'>; field: keyof ModState; label: string }[] = [
  { setting: 'ffxDeath', field: 'ffxDeath', label: 'deathEffects' },
  { setting: 'ffxGlow', field: 'ffxGlow', label: 'glowEffects' },
  { setting: 'checkAddonVersion', field: 'allowOutdated', label: 'allowOutdated' },
];

// Four client settings in WTF/Config.wtf, for Default clients.
export function GameModsDialog({ gameDir, onClose }: { gameDir: string; onClose: () => void }) {
  const { t } = useTranslation();
  const native = getNative();
  const path = native.pathJoin(gameDir, 'WTF', 'Config.wtf');
  const [text, setText] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    (async () => {
      if (!(await native.fileExists(path))) throw Object.assign(new Error('missing'), { missing: true });
      return native.readFile(path);
    })()
      .then((content) => live && setText(content))
      .catch((error: unknown) => {
        if (!live) return;
        setProblem((error as { missing?: boolean }).missing ? t('mods.missing') : t('mods.readFailed'));
      });
    return () => {
      live = false;
    };
  }, [native, path, t]);

  const write = async (setting: ModSetting, value: string, failure: string) => {
    if (text === null) return;
    const next = writeSetting(text, setting, value);
    try {
      await native.overwriteFile(path, next);
      setText(next);
    } catch (error) {
      console.error('[Mods] Could not write Config.wtf:', error);
      showToastMessage(failure, 'error');
    }
  };

  const state = text === null ? null : modState(text);

  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog dialog-medium" data-testid="mods-dialog" onOpenAutoFocus={focusDialogItself} aria-describedby={undefined}>
          <header className="dialog-header">
            <Dialog.Title className="dialog-title"><i className="bi bi-sliders" aria-hidden="true" /> {t('mods.title')}</Dialog.Title>
            <Dialog.Close className="icon-button" aria-label={t('common.close')}><i className="bi bi-x-lg" aria-hidden="true" /></Dialog.Close>
          </header>
          <div className="dialog-body mods-body">
            {problem ? (
              <p className="form-error" data-testid="mods-problem">{problem}</p>
            ) : !state ? (
              <Spinner />
            ) : (
              <>
                {TOGGLES.map(({ setting, field, label }) => (
                  <label key={setting} className="mod-row">
                    <span>{t(`mods.${label}`)}</span>
                    <input type="checkbox" className="switch" data-testid={`mod-${setting}`} checked={state[field]}
                      onChange={() => void write(setting, toggledValue(setting, state[field]), t('mods.updateFailed', { setting }))} />
                  </label>
                ))}
                <label className="mod-row">
                  <span>{t('mods.screenshotQuality')}</span>
                  <select className="input select-small" data-testid="mod-screenshotQuality" value={state.screenshotHighest ? 'highest' : 'default'}
                    onChange={(e) => void write('screenshotQuality', e.target.value === 'highest' ? '10' : '3', t('mods.screenshotFailed'))}>
                    <option value="highest">{t('mods.highest')}</option>
                    <option value="default">{t('mods.default')}</option>
                  </select>
                </label>
                <p className="muted small mods-note">{t('mods.note')}</p>
              </>
            )}
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
