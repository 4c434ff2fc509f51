import { useState } from 'react';
import { useStore } from 'zustand';
import { assetUrl } from '@/components/assets';
import type { ActiveJob, ClassicProviders } from './classicPage';

const sameDir = (a: string, b: string) => a.replace(/\\/g, '/').replace(/\/+$/, '').toLowerCase() === b.replace(/\\/g, '/').replace(/\/+$/, '').toLowerCase();

/** The running install job of an addon in this game directory, if any. */
export function useJob(providers: ClassicProviders, gameDir: string, addonId: number): ActiveJob | undefined {
  return useStore(providers.jobs, (state) => Object.values(state.jobs).find((job) => String(job.addonId) === String(addonId) && sameDir(String(job.gameDir), gameDir)));
}

export function JobProgress({ job }: { job: ActiveJob }) {
  const progress = Math.max(0, Math.min(100, Math.round(job.progress)));
  return (
    <div className="classic-job" data-testid="classic-job">
      <div className="progress" role="progressbar" aria-valuenow={progress} aria-valuemin={0} aria-valuemax={100}>
        <div className="progress-fill" style={{ width: `${progress}%` }} />
      </div>
      <span className="muted small classic-job-step">{job.step}</span>
    </div>
  );
}

const DEFAULT_LOGO = 'public/default-image.jpg';

/** An addon's logo; none, or one that fails to load, shows the default picture. */
export function Logo({ src, small = false }: { src?: string | null; small?: boolean }) {
  const [failed, setFailed] = useState<string | null>(null);
  const shown = src && failed !== src ? src : DEFAULT_LOGO;
  return <img className={`classic-logo${small ? ' small-logo' : ''}`} src={assetUrl(shown)} alt="" loading="lazy" onError={() => setFailed(src ?? null)} />;
}
