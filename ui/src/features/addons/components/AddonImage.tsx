import { assetUrl } from '@/components/assets';
import { DEFAULT_IMAGE, type CatalogAddon } from '../model';

/** A remote or inline picture as given, anything else the bundled default. */
export function pictureUrl(raw: unknown): string {
  return typeof raw === 'string' && /^(https?:\/\/|data:image\/)/i.test(raw.trim()) ? raw.trim() : assetUrl(DEFAULT_IMAGE);
}

// The addon's picture, or the default one when it has none or it fails to load.
export function AddonImage(props: { record: CatalogAddon; className?: string }) {
  return <Picture src={props.record.featured_image} className={props.className ?? 'addon-image'} />;
}

export function Picture(props: { src: unknown; className: string }) {
  return (
    <img className={props.className} src={pictureUrl(props.src)} alt="" loading="lazy" onError={(e) => {
      e.currentTarget.src = assetUrl(DEFAULT_IMAGE);
    }} />
  );
}
