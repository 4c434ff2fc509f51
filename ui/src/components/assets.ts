import { DEFAULT_DOWNLOAD_IMAGE } from '../downloads/downloadsList';
import { knownBackendUrl } from '../services/webServiceBase';

/** Image paths are written as "public/<file>"; the page serves them from its root. */
export function assetUrl(path: string): string {
  return path.startsWith('public/') ? `/${path.slice('public/'.length)}` : path;
}

/** A download's image: a URL, or a number naming a media item of the web service. */
export function downloadImageUrl(image: string | number | undefined): string {
  if (typeof image === 'number') {
    const base = knownBackendUrl();
    return base ? `${base}/wp-json/wp/v2/media/${image}` : assetUrl(DEFAULT_DOWNLOAD_IMAGE);
  }
  return assetUrl(image || DEFAULT_DOWNLOAD_IMAGE);
}
