// Opens one of the product's own pages (registration, password reset, terms...) in the
// system browser.
import { DEFAULT_BACKEND_URL, PRODUCT_PAGES, type ProductPage } from './config';
import { openExternal } from './externalLinks';
import { getBackendUrl } from './webServiceBase';

export async function productPageUrl(page: ProductPage): Promise<string> {
  const base = await getBackendUrl().catch(() => DEFAULT_BACKEND_URL.replace(/\/+$/, ''));
  return `${base}${PRODUCT_PAGES[page]}`;
}

export async function openProductPage(page: ProductPage): Promise<boolean> {
  return openExternal(await productPageUrl(page));
}
