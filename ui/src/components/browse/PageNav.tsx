import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import './browse.css';

/** Numbered pages: previous, a page input (1 to the total, Enter goes there) and next. */
export function PageNav({ page, totalPages, onGo }: { page: number; totalPages: number; onGo: (page: number) => void }) {
  const { t } = useTranslation();
  const [typed, setTyped] = useState(String(page));
  useEffect(() => setTyped(String(page)), [page]);
  if (totalPages <= 1) return null;
  const go = (target: number) => onGo(Math.min(Math.max(1, Math.trunc(target) || 1), totalPages));
  return (
    <nav className="browse-pager" data-testid="pager">
      <button type="button" className="icon-button" data-testid="pager-previous" disabled={page <= 1} onClick={() => go(page - 1)} aria-label={t('addonsPage.pager.previous')}>
        <i className="bi bi-chevron-left" aria-hidden="true" />
      </button>
      <input
        className="input browse-pager-input"
        data-testid="pager-input"
        type="number"
        min={1}
        max={totalPages}
        value={typed}
        onChange={(e) => setTyped(e.target.value)}
        onKeyDown={(e) => e.key === 'Enter' && go(Number(typed))}
      />
      <span className="muted">/ {totalPages}</span>
      <button type="button" className="icon-button" data-testid="pager-next" disabled={page >= totalPages} onClick={() => go(page + 1)} aria-label={t('addonsPage.pager.next')}>
        <i className="bi bi-chevron-right" aria-hidden="true" />
      </button>
    </nav>
  );
}
