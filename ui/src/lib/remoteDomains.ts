// Which requests go through the core: exactly the hosts the core's allowed-host rules accept,
// so the page never routes a request the core would refuse. The web service's domain follows
// the address the core reports, so a development or test configuration is routed the same way.
import { REMOTE_HOSTS } from './config';

/** How a role's host admits others: itself and its subdomains, only subdomains, or only itself. */
export type HostMatch = 'domainAndSubdomains' | 'subdomainsOnly' | 'exactHost';
export interface HostRule {
  host: string;
  match: HostMatch;
}

let webServiceHost: string = REMOTE_HOSTS.webService;

export function setWebServiceAddress(backendUrl: string): void {
  try {
    const host = new URL(backendUrl).hostname.toLowerCase();
    if (host) webServiceHost = host;
  } catch {
    // keep the default
  }
}

export function routedHostRules(): HostRule[] {
  return [
    { host: webServiceHost, match: 'domainAndSubdomains' },
    { host: REMOTE_HOSTS.githubSite, match: 'domainAndSubdomains' },
    { host: REMOTE_HOSTS.githubUserContent, match: 'subdomainsOnly' },
    { host: REMOTE_HOSTS.curseforgeSite, match: 'exactHost' },
    { host: REMOTE_HOSTS.curseforgeApi, match: 'exactHost' },
    { host: REMOTE_HOSTS.curseforgeCdn, match: 'subdomainsOnly' },
    { host: REMOTE_HOSTS.curseforgeOldCdn, match: 'subdomainsOnly' },
  ];
}

function matches(rule: HostRule, host: string): boolean {
  const exact = host === rule.host;
  const subdomain = host.endsWith(`.${rule.host}`) && host.length > rule.host.length + 1;
  if (rule.match === 'exactHost') return exact;
  if (rule.match === 'subdomainsOnly') return subdomain;
  return exact || subdomain;
}

/** Compared in lower case without trailing dots, as the core compares. */
export function isRoutedHost(host: string, rules: readonly HostRule[] = routedHostRules()): boolean {
  const h = host.toLowerCase().replace(/\.+$/, '');
  return h !== '' && rules.some((rule) => matches(rule, h));
}

/** An https URL whose host the core accepts. */
export function isRoutedUrl(url: string, rules: readonly HostRule[] = routedHostRules()): boolean {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return false;
  }
  return parsed.protocol === 'https:' && isRoutedHost(parsed.hostname, rules);
}
