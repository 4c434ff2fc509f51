// GitHub addresses and branch choice. The core does every GitHub request; the page only
// reads owner, repository and a reference out of a URL, and picks the branch that fits the
// game's expansion.
import type { GithubFingerprint, GithubRepoInfo } from '@/native/commands';
import { REMOTE_HOSTS } from '@/lib/config';
import { asciiLower } from './names';

export interface GitHubUrl {
  owner: string;
  repo: string;
  /** A branch, tag or commit named by the URL (tree/blob path, release tag, commit). */
  refHint?: string;
  /** A release tag or a commit names one revision exactly; a tree/blob path may need matching to a branch. */
  refKind?: 'path' | 'tag' | 'commit';
}

const NAME = /^[A-Za-z0-9._-]{1,100}$/;

function decode(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

export function parseGitHubUrl(input: string, siteHost: string = REMOTE_HOSTS.githubSite): GitHubUrl | null {
  const text = String(input ?? '').trim();
  // Most records have no project address; skip the parser (and its exception) for them.
  if (!/^https?:\/\//i.test(text)) return null;
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (url.protocol !== 'https:' && url.protocol !== 'http:') return null;
  const host = asciiLower(url.hostname).replace(/\.$/, '');
  const site = asciiLower(siteHost);
  if (host !== site && host !== `www.${site}`) return null;
  const segments = url.pathname.split('/').filter((part) => part !== '');
  const owner = decode(segments[0] ?? '');
  const repo = decode(segments[1] ?? '').replace(/\.git$/i, '');
  if (!NAME.test(owner) || !NAME.test(repo) || repo === '.' || repo === '..') return null;
  const result: GitHubUrl = { owner, repo };
  const kind = segments[2];
  let hint = '';
  let refKind: GitHubUrl['refKind'];
  if ((kind === 'tree' || kind === 'blob') && segments.length > 3) {
    hint = segments.slice(3).map(decode).join('/');
    refKind = 'path';
  } else if (kind === 'releases' && segments[3] === 'tag' && segments[4]) {
    hint = decode(segments[4]);
    refKind = 'tag';
  } else if (kind === 'commit' && segments[3]) {
    hint = decode(segments[3]);
    refKind = 'commit';
  }
  hint = hint.replace(/\/+$/, '');
  if (hint) {
    result.refHint = hint;
    result.refKind = refKind;
  }
  return result;
}

export function isGitHubUrl(input: string | undefined): boolean {
  return Boolean(input && parseGitHubUrl(input));
}

/** Repository key for comparisons: owner/repo ignoring case. */
export function repoKey(url: GitHubUrl): string {
  return asciiLower(`${url.owner}/${url.repo}`);
}

// ---- branch choice ---------------------------------------------------------------------

export const EXPANSION_KEYWORDS: Record<string, readonly string[]> = {
  vanilla: ['classic-era', 'vanilla-classic', '1.12.1', '1.12', 'era', 'vanilla', 'classic', '112', '115', 'sod'],
  tbc: ['burning-crusade', 'tbc-classic', '2.4.3', '2.4', 'bcc', 'tbc', '243', '2.5'],
  wotlk: ['wotlk-classic', 'wrath-classic', '3.3.5a', '3.3.5', 'wotlkc', 'wotlk', 'wrath', 'wtlk', '335', '3335', '3.4'],
  cata: ['cataclysm-classic', 'cataclysm', '4.3.4', 'cata', '434', '403', '4.4'],
  mop: ['mop-classic', 'pandaria', '5.4.8', 'mists', 'mop', '548', '5.5'],
  legion: ['7.3.5', 'legion', '735'],
};

export function normalizeExpansion(expansion: string | undefined): string {
  let value = asciiLower(String(expansion ?? '').trim()).replace(/-classic$/, '');
  if (value === 'cataclysm') value = 'cata';
  if (value === 'classic') value = 'vanilla';
  return value;
}

function tokens(value: string): string[] {
  return value.split(/[-_./]/).filter(Boolean);
}

/** The best keyword score of one branch for one expansion (0 when nothing fits). */
export function branchScore(branch: string, expansion: string): number {
  const keywords = EXPANSION_KEYWORDS[expansion];
  if (!keywords) return 0;
  const lower = asciiLower(branch);
  const branchTokens = tokens(lower);
  let best = 0;
  keywords.forEach((keyword, index) => {
    const weight = keywords.length - index;
    let score = 0;
    if (lower === keyword) score = 1000 + weight;
    else if (branchTokens.includes(keyword) || tokens(keyword).every((t) => branchTokens.includes(t))) score = 700 + weight;
    else if (keyword.length >= 3 && lower.includes(keyword)) score = 400 + weight;
    if (score > best) best = score;
  });
  return best;
}

/** The branch that fits the expansion best, counting a branch only where no other expansion fits it better. */
export function bestBranchForExpansion(branches: readonly string[], expansion: string): string | undefined {
  const wanted = normalizeExpansion(expansion);
  if (!EXPANSION_KEYWORDS[wanted]) return undefined;
  let winner: string | undefined;
  let winnerScore = 0;
  for (const branch of branches) {
    const score = branchScore(branch, wanted);
    if (score === 0) continue;
    const beaten = Object.keys(EXPANSION_KEYWORDS).some((other) => other !== wanted && branchScore(branch, other) > score);
    if (!beaten && score > winnerScore) {
      winner = branch;
      winnerScore = score;
    }
  }
  return winner;
}

/** The branch a URL's reference hint names: exactly, else the longest branch the hint lies below. */
export function branchFromHint(branches: readonly string[], hint: string | undefined): string | undefined {
  if (!hint) return undefined;
  if (branches.includes(hint)) return hint;
  let best: string | undefined;
  for (const branch of branches) {
    if (hint.startsWith(`${branch}/`) && (!best || branch.length > best.length)) best = branch;
  }
  return best;
}

export interface BranchChoice {
  owner: string;
  repo: string;
  gitRef: string;
  defaultBranch?: string;
  branches: string[];
}

export interface GithubAccess {
  inspectRepo(owner: string, repo: string): Promise<GithubRepoInfo>;
  fingerprint(owner: string, repo: string, gitRef: string | null): Promise<GithubFingerprint>;
  downloadZipball(owner: string, repo: string, gitRef: string | null): Promise<string>;
}

export class BranchChoiceError extends Error {}

/** Inspection failures that say the repository itself is wrong; guessing a branch would not help. */
function isDefinite(error: unknown): boolean {
  const code = (error as { code?: string })?.code;
  return code === 'NOT_FOUND' || code === 'INVALID_REPO';
}

export async function chooseBranch(
  github: Pick<GithubAccess, 'inspectRepo'>,
  url: GitHubUrl,
  options: { gitRef?: string; preferredRef?: string; expansion?: string },
): Promise<BranchChoice> {
  const base = { owner: url.owner, repo: url.repo };
  // A release or commit link names its revision exactly; matching it to a branch would install something else.
  const exact = url.refKind === 'tag' || url.refKind === 'commit' ? url.refHint : undefined;
  const explicit = options.gitRef?.trim() || exact;
  if (explicit) return { ...base, gitRef: explicit, branches: [] };

  let info: GithubRepoInfo | undefined;
  try {
    info = await github.inspectRepo(url.owner, url.repo);
  } catch (error) {
    if (isDefinite(error)) throw error;
    console.warn('[Brimvale] GitHub branch lookup failed; guessing the branch:', error);
  }
  const branches = info?.branches ?? [];
  if (branches.length === 0) {
    const wanted = normalizeExpansion(options.expansion);
    const guess = options.preferredRef || url.refHint || EXPANSION_KEYWORDS[wanted]?.[0] || 'main';
    return { ...base, gitRef: guess, defaultBranch: info?.defaultBranch, branches };
  }
  const preferred = options.preferredRef?.trim();
  const chosen =
    (preferred && branches.includes(preferred) ? preferred : undefined) ??
    branchFromHint(branches, url.refHint) ??
    bestBranchForExpansion(branches, options.expansion ?? '') ??
    (info?.defaultBranch && branches.includes(info.defaultBranch) ? info.defaultBranch : undefined) ??
    (info?.defaultBranch && info.defaultBranch !== 'HEAD' ? info.defaultBranch : undefined) ??
    branches[0];
  if (!chosen) throw new BranchChoiceError('Could not determine which GitHub branch to download.');
  return { ...base, gitRef: chosen, defaultBranch: info?.defaultBranch, branches };
}
