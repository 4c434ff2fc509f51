import { assetUrl } from '@/components/assets';
import { knownBackendUrl } from '@/lib/webServiceBase';
import { DEFAULT_DOWNLOAD_IMAGE } from './downloadsList';

/** A download's image: a URL, or a number naming a media item of the web service. */
export function downloadImageUrl(image: string | number | undefined): string {
  if (typeof image === 'number') {
    const base = knownBackendUrl();
    return base ? `${base}/wp-json/wp/v2/media/${image}` : assetUrl(DEFAULT_DOWNLOAD_IMAGE);
  }
  return assetUrl(image || DEFAULT_DOWNLOAD_IMAGE);
}
