import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { assetUrl } from '@/components/assets';
import { Spinner } from '@/components/Spinner';
import { showToastMessage } from '@/components/toasts/toastStore';
import { openExternal } from '@/lib/externalLinks';
import { newsService } from './defaultNewsService';
import type { NewsItem } from './newsItems';

const DEFAULT_IMAGE = assetUrl('public/default-image.jpg');
/** More posts load when the end of the list comes this close to view. */
const LOAD_AHEAD_PX = 600;

function NewsImage({ item }: { item: NewsItem }) {
  const [src, setSrc] = useState(item.imageUrl);
  useEffect(() => {
    let live = true;
    if (!item.imageUrl) {
      void newsService()
        .articleImage(item)
        .then((url) => {
          if (live) setSrc(url || DEFAULT_IMAGE);
        });
    }
    return () => {
      live = false;
    };
  }, [item]);
  if (!src) return <div className="news-image news-image-pending" aria-hidden="true" />;
  return (
    <img
      className="news-image"
      src={src}
      alt=""
      loading="lazy"
      onError={(event) => {
        if (!event.currentTarget.src.endsWith(DEFAULT_IMAGE)) setSrc(DEFAULT_IMAGE);
      }}
    />
  );
}

function NewsCard({ item }: { item: NewsItem }) {
  const { t } = useTranslation();
  const open = async () => {
    if (!(await openExternal(item.link))) showToastMessage(t('news.openFailed'), 'error');
  };
  return (
    <li>
      <button type="button" className="news-card" data-testid="news-card" onClick={() => void open()}>
        <NewsImage item={item} />
        <span className="news-card-body">
          <span className="news-date">
            <i className="bi bi-calendar3" aria-hidden="true" /> {item.dateLabel}
          </span>
          <span className="news-title">{item.title}</span>
          <span className="news-excerpt">{item.excerpt}</span>
        </span>
      </button>
    </li>
  );
}

type Status = 'loading' | 'idle' | 'loadingMore' | 'failed';

// The news page: the web service's posts, newest first, loading more as the list ends.
export function NewsPage() {
  const { t } = useTranslation();
  const [items, setItems] = useState<NewsItem[]>([]);
  const [page, setPage] = useState(0);
  const [totalPages, setTotalPages] = useState(1);
  const [status, setStatus] = useState<Status>('loading');
  const busy = useRef(false);
  const sentinel = useRef<HTMLDivElement | null>(null);
  const hasMore = page < totalPages;

  const load = useCallback(async (next: number) => {
    if (busy.current) return;
    busy.current = true;
    setStatus(next === 1 ? 'loading' : 'loadingMore');
    try {
      const result = await newsService().loadPage(next);
      setItems((shown) => {
        const known = new Set(shown.map((item) => item.id));
        return next === 1 ? result.items : [...shown, ...result.items.filter((item) => !known.has(item.id))];
      });
      setPage(next);
      setTotalPages(result.totalPages);
      setStatus('idle');
    } catch (error) {
      console.error('[News] Could not load news:', error);
      setStatus('failed');
    } finally {
      busy.current = false;
    }
  }, []);

  useEffect(() => {
    void load(1);
  }, [load]);

  useEffect(() => {
    const target = sentinel.current;
    if (!target || status !== 'idle' || !hasMore) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) void load(page + 1);
      },
      { root: target.closest('.app-body'), rootMargin: `0px 0px ${LOAD_AHEAD_PX}px 0px` },
    );
    observer.observe(target);
    return () => observer.disconnect();
  }, [status, hasMore, page, load]);

  return (
    <main className="page news-page" data-testid="page-news">
      <header className="page-header">
        <h1 className="page-title">
          <i className="bi bi-newspaper" aria-hidden="true" /> {t('news.title')}
        </h1>
        <p className="page-subtitle">{t('news.subtitle')}</p>
      </header>

      {status === 'loading' && (
        <div className="news-state" data-testid="news-loading">
          <Spinner />
          <p>{t('news.loading')}</p>
        </div>
      )}

      {status === 'failed' && items.length === 0 && (
        <div className="news-state" data-testid="news-error">
          <i className="bi bi-wifi-off news-state-icon" aria-hidden="true" />
          <p>{t('news.loadFailed')}</p>
          <button type="button" className="button" data-testid="news-retry" onClick={() => void load(1)}>
            <i className="bi bi-arrow-clockwise" aria-hidden="true" /> {t('news.retry')}
          </button>
        </div>
      )}

      {status !== 'loading' && status !== 'failed' && items.length === 0 && (
        <div className="news-state" data-testid="news-empty">
          <i className="bi bi-inbox news-state-icon" aria-hidden="true" />
          <p>{t('news.empty')}</p>
        </div>
      )}

      {items.length > 0 && (
        <>
          <ul className="news-grid" data-testid="news-list">
            {items.map((item) => (
              <NewsCard key={item.id} item={item} />
            ))}
          </ul>
          <div ref={sentinel} className="news-footer">
            {status === 'loadingMore' && (
              <p className="news-more" data-testid="news-loading-more">
                <span className="spinner spinner-small" aria-hidden="true" /> {t('news.loadingMore')}
              </p>
            )}
            {status === 'failed' && (
              <div className="news-more">
                <p>{t('news.loadFailed')}</p>
                <button type="button" className="button button-ghost" data-testid="news-retry" onClick={() => void load(page + 1)}>
                  <i className="bi bi-arrow-clockwise" aria-hidden="true" /> {t('news.retry')}
                </button>
              </div>
            )}
            {status === 'idle' && hasMore && (
              <button type="button" className="button button-ghost" data-testid="news-load-more" onClick={() => void load(page + 1)}>
                {t('news.loadMore')}
              </button>
            )}
            {status === 'idle' && !hasMore && (
              <p className="news-end" data-testid="news-end">
                <i className="bi bi-check2-circle" aria-hidden="true" /> {t('news.caughtUp')}
              </p>
            )}
          </div>
        </>
      )}
    </main>
  );
}
