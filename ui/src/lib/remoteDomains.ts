// Which hosts count as the remote services' domains. The web service's domain follows the
// address the core reports, so a development or test configuration is routed the same way.
import { REMOTE_DOMAINS } from './config';

let webServiceHost: string = REMOTE_DOMAINS.webService;

export function setWebServiceAddress(backendUrl: string): void {
  try {
    const host = new URL(backendUrl).hostname.toLowerCase();
    if (host) webServiceHost = host;
  } catch {
    // keep the default
  }
}

export function routedDomains(): string[] {
  return [
    webServiceHost,
    REMOTE_DOMAINS.githubSite,
    REMOTE_DOMAINS.githubUserContent,
    REMOTE_DOMAINS.curseforge,
    REMOTE_DOMAINS.curseforgeCdn,
    REMOTE_DOMAINS.curseforgeOldCdn,
  ];
}

/** The host equals one of the domains or is a subdomain of it (a dot before the domain). */
export function hostMatches(host: string, domains: readonly string[]): boolean {
  const h = host.toLowerCase().replace(/\.$/, '');
  return domains.some((domain) => h === domain || h.endsWith(`.${domain}`));
}

/** An https URL on one of the routed domains. */
export function isRoutedUrl(url: string, domains: readonly string[] = routedDomains()): boolean {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return false;
  }
  return parsed.protocol === 'https:' && hostMatches(parsed.hostname, domains);
}
