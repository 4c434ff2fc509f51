// News posts of the web service as the news page shows them.
import { htmlToText } from '@/lib/html';
import { NEWS_PER_PAGE, type FeaturedMedia, type WpPost } from '@/lib/webService';

export interface NewsItem {
  id: number;
  title: string;
  excerpt: string;
  date: string;
  /** English (US): short month, day, year. */
  dateLabel: string;
  link: string;
  /** Empty when the post has no featured image (the article page may have one). */
  imageUrl: string;
  categories: number[];
}

const IMAGE_SIZES = ['medium_large', 'large', 'medium'];

export function featuredImage(media: FeaturedMedia | undefined): string {
  if (!media) return '';
  for (const size of IMAGE_SIZES) {
    const url = media.media_details?.sizes?.[size]?.source_url;
    if (url) return url;
  }
  return media.source_url ?? '';
}

const DATE_LABEL = new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric', year: 'numeric' });

export function dateLabel(date: string | undefined): string {
  if (!date) return '';
  const parsed = new Date(date);
  return Number.isNaN(parsed.getTime()) ? date : DATE_LABEL.format(parsed);
}

/** A post as an item; null for posts without id or link, or in the excluded category. */
export function toNewsItem(post: WpPost, excludedCategory: number): NewsItem | null {
  if (typeof post?.id !== 'number' || typeof post.link !== 'string' || post.link === '') return null;
  const categories = Array.isArray(post.categories) ? post.categories.filter((c) => typeof c === 'number') : [];
  if (categories.includes(excludedCategory)) return null;
  return {
    id: post.id,
    title: htmlToText(post.title?.rendered),
    excerpt: htmlToText(post.excerpt?.rendered),
    date: post.date ?? '',
    dateLabel: dateLabel(post.date),
    link: post.link,
    imageUrl: featuredImage(post._embedded?.['wp:featuredmedia']?.[0]),
    categories,
  };
}

/** The header's total when positive; else this page is the last when it came short, else there is a next one. */
export function totalPagesFor(headerTotal: number, page: number, received: number): number {
  if (headerTotal > 0) return headerTotal;
  return received < NEWS_PER_PAGE ? page : page + 1;
}
