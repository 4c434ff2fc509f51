import { useTranslation } from 'react-i18next';
import { REMOTE_HOSTS } from '@/lib/config';
import { useAuthor } from '../hooks/authors';
import type { InstallJob } from '../engine/installRegistry';
import type { CatalogAddon } from '../model';
import { AddonImage, Picture } from './AddonImage';
import { categoryLabelsOf, displayTitle, formatInstalls, gameVersionOf, installsOf } from './browseListing';
import type { ViewMode } from './browseState';
import { ownerOf } from './details';

function sourceOf(record: CatalogAddon): 'github' | 'curseforge' | 'brimvale' {
  const link = String(record.custom_fields?.website_link ?? '').toLowerCase();
  if (link.includes(REMOTE_HOSTS.githubSite)) return 'github';
  if (link.includes(REMOTE_HOSTS.curseforgeSite)) return 'curseforge';
  return 'brimvale';
}

function shortDate(value: unknown): string | null {
  const ms = Date.parse(String(value ?? ''));
  return Number.isFinite(ms) ? new Date(ms).toLocaleDateString('en-US', { month: 'short', day: 'numeric', year: 'numeric' }) : null;
}

// One catalogue addon in Browse and Discover, in the chosen view.
export function AddonCard(props: {
  record: CatalogAddon;
  view: ViewMode;
  installed: boolean;
  job?: InstallJob;
  /** The selected server, on the addons it links. */
  serverBadge?: { title: string; image: string };
  onInstall: () => void;
  onOpen: () => void;
  onMenu: (at: { x: number; y: number }) => void;
}) {
  const { t } = useTranslation();
  const { record } = props;
  const owner = ownerOf(record);
  const author = useAuthor(owner.kind === 'user' ? owner.id : null);
  const authorName = owner.kind === 'text' ? owner.text : author?.kind === 'known' ? author.name : '';
  const categories = categoryLabelsOf(record);
  const summary = String(record.custom_fields?.summary ?? '');
  const source = sourceOf(record);
  const postType = String(record.type ?? '').replace(/^(\w+)-addons$/, 'addon-$1');
  const busy = Boolean(props.job);
  const button = (
    <button type="button" className={`button button-small${props.installed && !busy ? ' button-ghost' : ''}`} data-testid="card-install"
      disabled={busy || props.installed} onClick={(e) => {
        e.stopPropagation();
        props.onInstall();
      }}>
      {busy ? (
        <span className="card-progress"><span style={{ width: `${Math.round(props.job?.progress ?? 0)}%` }} />{Math.round(props.job?.progress ?? 0)}%</span>
      ) : props.installed ? t('addonsPage.installed') : t('addonsPage.install')}
    </button>
  );
  return (
    <article className={`addon-card view-${props.view}`} data-testid="addon-card" data-addon-id={record.id} onClick={props.onOpen}
      onContextMenu={(e) => {
        e.preventDefault();
        props.onMenu({ x: e.clientX, y: e.clientY });
      }}>
      <AddonImage record={record} />
      <div className="card-body">
        <div className="card-head">
          <h3 className="addon-title" data-testid="card-title">{displayTitle(record)}</h3>
          {props.serverBadge && (
            <span className="badge server-badge" data-testid="card-server-badge">
              <Picture src={props.serverBadge.image} className="server-badge-image" /> {props.serverBadge.title}
            </span>
          )}
          <i className={`bi source-mark ${source === 'github' ? 'bi-github' : source === 'curseforge' ? 'bi-fire' : 'bi-gem'}`} title={source} aria-hidden="true" />
        </div>
        {authorName && <div className="muted small">{t('addonsPage.by')} {authorName}</div>}
        {props.view !== 'simple' && <p className="card-summary">{summary}</p>}
        {props.view !== 'simple' && (
          <div className="card-categories small" title={categories.join(', ')}>
            <span className="muted">{t('addonsPage.categories')}:</span>{' '}
            {categories.length === 0 ? t('addonsPage.none') : categories.slice(0, 3).join(' | ')}
            {categories.length > 3 && ` +${categories.length - 3}`}
          </div>
        )}
        <div className="card-meta small muted">
          <span><i className="bi bi-download" aria-hidden="true" /> {formatInstalls(installsOf(record))}</span>
          <span><i className="bi bi-clock" aria-hidden="true" /> {shortDate(record.custom_fields?.post_modified) ?? t('addonsPage.na')}</span>
          <span>{gameVersionOf(postType)}</span>
        </div>
      </div>
      <div className="card-actions">
        {button}
        <button type="button" className="icon-button" data-testid="card-menu" aria-label={t('addonsPage.moreOptions')} onClick={(e) => {
          e.stopPropagation();
          props.onMenu({ x: e.clientX, y: e.clientY });
        }}>
          <i className="bi bi-three-dots-vertical" aria-hidden="true" />
        </button>
      </div>
    </article>
  );
}
