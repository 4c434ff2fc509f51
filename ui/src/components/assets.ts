/** Image paths are written as "public/<file>"; the page serves them from its root. */
export function assetUrl(path: string): string {
  return path.startsWith('public/') ? `/${path.slice('public/'.length)}` : path;
}
