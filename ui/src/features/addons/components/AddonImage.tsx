import { assetUrl } from '@/components/assets';
import { DEFAULT_IMAGE, type CatalogAddon } from '../model';

// The addon's picture, or the default one when it has none or it fails to load.
export function AddonImage(props: { record: CatalogAddon; className?: string }) {
  const raw = props.record.featured_image;
  const src = typeof raw === 'string' && /^https?:\/\//i.test(raw) ? raw : assetUrl(DEFAULT_IMAGE);
  return (
    <img className={props.className ?? 'addon-image'} src={src} alt="" loading="lazy" onError={(e) => {
      e.currentTarget.src = assetUrl(DEFAULT_IMAGE);
    }} />
  );
}
