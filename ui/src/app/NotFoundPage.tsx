import { useTranslation } from 'react-i18next';

export function NotFoundPage() {
  const { t } = useTranslation();
  return (
    <main className="page page-center" data-testid="not-found">
      <section className="card">
        <i className="bi bi-signpost-split not-found-icon" aria-hidden="true" />
        <p>{t('app.pageNotFound')}</p>
      </section>
    </main>
  );
}
