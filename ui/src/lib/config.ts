// Fixed values of the page: remote domains, product pages, noise filters. The web-service
// address itself comes from the core (get_public_config); the values here are the
// production defaults used until it answers.

/** The web service's address when the core answers without one. */
export const DEFAULT_BACKEND_URL = 'https://brimvale.app';

/**
 * Hosts of the remote services, by role, as the core's build configuration names them. The
 * page routes a request through the core exactly when the core's host rules accept it.
 */
export const REMOTE_HOSTS = {
  webService: 'brimvale.app',
  githubSite: 'github.com',
  githubUserContent: 'githubusercontent.com',
  curseforgeSite: 'www.curseforge.com',
  curseforgeApi: 'api.curseforge.com',
  curseforgeCdn: 'forgecdn.net',
  curseforgeOldCdn: 'cursecdn.com',
} as const;

/** Console lines containing one of these (any letter case) are advertising noise. */
export const DEV_LOG_NOISE_MARKERS: readonly string[] = [
  'cross-origin-opener-policy',
  "blocked script execution in 'about:blank'",
  'allow-scripts',
  'googletag',
  'prebid',
  'imasdk',
  '$_headscript',
  // ad-serving hosts
  'googlesyndication',
  'doubleclick',
  'securepubads',
  'amazon-adsystem',
];

/** Request time-out of the page's HTTP client when a request names none. */
export const DEFAULT_HTTP_TIMEOUT_MS = 60000;

/** Background colour of the window behind the page. */
export const WINDOW_BACKGROUND = '#121212';

/** Browser-storage keys of the frame and the page services. */
export const STORAGE_KEYS = {
  appLanguage: 'appLanguage',
  selectedTheme: 'selectedTheme',
  defaultStartupPage: 'defaultStartupPage',
  finishedDownloads: 'brimvaleFinishedDownloads',
} as const;
