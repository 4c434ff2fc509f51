import { useEffect, useState, type KeyboardEvent } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';

/** The index after stepping `by` from `index` in a ring of `count`. */
export function stepIndex(index: number, by: number, count: number): number {
  return count > 0 ? (((index + by) % count) + count) % count : 0;
}

// An addon's screenshots: one large slide with arrows and a strip of thumbnails; the slide
// opens the full-size viewer, which steps through the same images.
export function ImageCarousel(props: { images: string[]; viewer: boolean; onViewer: (open: boolean) => void }) {
  const { t } = useTranslation();
  const { images } = props;
  const [index, setIndex] = useState(0);
  const { viewer, onViewer: setViewer } = props;
  const count = images.length;
  const current = images[Math.min(index, count - 1)];

  // Another addon's images start from the first; a re-render with the same list keeps the place.
  const listKey = images.join('\n');
  useEffect(() => setIndex(0), [listKey]);

  if (count === 0 || !current) return null;
  const step = (by: number) => setIndex((i) => stepIndex(i, by, count));
  const keys = (event: KeyboardEvent) => {
    if (event.key === 'ArrowLeft') step(-1);
    if (event.key === 'ArrowRight') step(1);
  };
  const arrows = count > 1 && (
    <>
      <button type="button" className="icon-button carousel-arrow carousel-prev" data-testid="carousel-prev" aria-label={t('addonsPage.details.previousImage')} onClick={(e) => {
        e.stopPropagation();
        step(-1);
      }}><i className="bi bi-chevron-left" aria-hidden="true" /></button>
      <button type="button" className="icon-button carousel-arrow carousel-next" data-testid="carousel-next" aria-label={t('addonsPage.details.nextImage')} onClick={(e) => {
        e.stopPropagation();
        step(1);
      }}><i className="bi bi-chevron-right" aria-hidden="true" /></button>
    </>
  );

  return (
    <div className="carousel" data-testid="image-carousel" onKeyDown={keys}>
      <div className="carousel-stage">
        <button type="button" className="carousel-slide" data-testid="carousel-slide" onClick={() => setViewer(true)}>
          <img src={current} alt="" data-testid="carousel-image" />
        </button>
        {arrows}
        {count > 1 && <span className="carousel-position small" data-testid="carousel-position">{index + 1} / {count}</span>}
      </div>
      {count > 1 && (
        <div className="carousel-thumbs">
          {images.map((src, i) => (
            <button type="button" key={`${i}-${src}`} className={`details-thumb${i === index ? ' active' : ''}`} aria-label={`${i + 1} / ${count}`} aria-current={i === index} onClick={() => setIndex(i)}>
              <img src={src} alt="" loading="lazy" />
            </button>
          ))}
        </div>
      )}
      {viewer && createPortal(
        // Above the dialog, over the whole window (the dialog box itself is transformed).
        <div className="image-viewer" data-testid="image-viewer" role="dialog" aria-label={t('addonsPage.details.images')} onClick={() => setViewer(false)}>
          <div className="image-viewer-stage" onClick={(e) => e.stopPropagation()}>
            <img src={current} alt="" />
            {arrows}
          </div>
          <button type="button" className="button" data-testid="image-viewer-close" onClick={() => setViewer(false)}>{t('addonsPage.details.closeImages')}</button>
        </div>,
        document.body,
      )}
    </div>
  );
}
