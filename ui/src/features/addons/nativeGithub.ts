// The GitHub commands of the core as the engine calls them.
import type { NativeFacade } from '@/native/facade';
import type { GithubAccess } from './github';

export function createNativeGithub(native: Pick<NativeFacade, 'call'>): GithubAccess {
  return {
    inspectRepo: (owner, repo) => native.call('github_inspect_repo', { owner, repo }),
    fingerprint: (owner, repo, gitRef) => native.call('github_fingerprint', { owner, repo, gitRef }),
    downloadZipball: (owner, repo, gitRef) => native.call('github_download_zipball', { owner, repo, gitRef }),
  };
}
