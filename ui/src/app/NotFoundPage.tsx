import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';

export function NotFoundPage() {
  const { t } = useTranslation();
  return (
    <main className="page page-center" data-testid="not-found">
      <section className="card not-found-card">
        <i className="bi bi-signpost-split not-found-icon" aria-hidden="true" />
        <p>{t('app.pageNotFound')}</p>
        <Link className="button" to="/" replace data-testid="not-found-home">
          <i className="bi bi-house" aria-hidden="true" /> {t('app.backHome')}
        </Link>
      </section>
    </main>
  );
}
