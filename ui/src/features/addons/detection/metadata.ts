// The addon metadata file (<Folder>.brimvale): reading it, and the writer's forms. Lines are
// "Key: value" joined by LF, keys in one fixed order, no trailing LF except in the repository
// form.

export interface AddonMetadata {
  id: number | null;
  folders: string[];
  filename?: string;
  wordPressVersion?: string;
  backendVersion?: string;
  updatedAt?: string;
  gitFingerprint?: string;
  gitRef?: string;
  repoUrl?: string;
  repoName?: string;
  gitHubUrl?: string;
  disableUpdates: boolean;
  customAddon: boolean;
  repoImport: boolean;
  gitHubImport: boolean;
}

export const METADATA_SUFFIX = '.brimvale';
export const CUSTOM_FILENAME = 'custom-addon';
export const DEFAULT_WP_VERSION = '1.0.0';

function escapeKey(key: string): string {
  return key.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// A scan parses hundreds of files; each key's pattern is built once.
const patterns = new Map<string, RegExp>();

function pattern(key: string, kind: 'value' | 'flag'): RegExp {
  const id = `${kind}:${key}`;
  let found = patterns.get(id);
  if (!found) {
    const tail = kind === 'value' ? '(.*?)' : 'true';
    found = new RegExp(`^${escapeKey(key)}:[ \\t]*${tail}[ \\t\\r]*$`, 'm');
    patterns.set(id, found);
  }
  return found;
}

/** "Key:" at the start of a line; the rest of that line, trimmed. */
function lineValue(text: string, key: string): string | undefined {
  const value = pattern(key, 'value').exec(text)?.[1]?.trim();
  return value ? value : undefined;
}

function flag(text: string, key: string): boolean {
  return pattern(key, 'flag').test(text);
}

export function parseMetadata(text: string): AddonMetadata {
  const id = /ID:\s*(\d+)/.exec(text);
  const filename = /Filename:[ \t]*([^\n]*)/.exec(text)?.[1]?.trim();
  const folders = (lineValue(text, 'Folders') ?? '')
    .split(',')
    .map((name) => name.trim())
    .filter(Boolean);
  return {
    id: id ? Number(id[1]) : null,
    folders,
    filename: filename || undefined,
    wordPressVersion: lineValue(text, 'WordPressVersion'),
    backendVersion: lineValue(text, 'BackendVersion'),
    updatedAt: lineValue(text, 'UpdatedAt'),
    gitFingerprint: lineValue(text, 'GitFingerprint'),
    gitRef: lineValue(text, 'GitRef'),
    repoUrl: lineValue(text, 'RepoUrl'),
    repoName: lineValue(text, 'RepoName'),
    gitHubUrl: lineValue(text, 'GitHubUrl'),
    disableUpdates: flag(text, 'DisableUpdates'),
    customAddon: flag(text, 'CustomAddon'),
    repoImport: flag(text, 'RepoImport'),
    gitHubImport: flag(text, 'GitHubImport'),
  };
}

export function isRepositoryForm(meta: AddonMetadata): boolean {
  return meta.repoImport || Boolean(meta.repoUrl);
}

export function isLegacyRepositoryForm(meta: AddonMetadata): boolean {
  return meta.gitHubImport || Boolean(meta.gitHubUrl);
}

export function metadataFileName(folder: string): string {
  return `${folder}${METADATA_SUFFIX}`;
}

type Lines = [string, string | number | undefined][];

function render(lines: Lines): string {
  return lines
    .filter(([, value]) => value !== undefined && value !== '')
    .map(([key, value]) => `${key}: ${value}`)
    .join('\n');
}

export interface CatalogMetadataInput {
  id: number;
  folders: string[];
  filename: string;
  version: string;
  updatedAt: string;
  gitFingerprint?: string;
  gitRef?: string;
  disableUpdates?: boolean;
}

/** Written by a catalogue install or update. */
export function catalogMetadata(input: CatalogMetadataInput): string {
  const version = input.version || DEFAULT_WP_VERSION;
  return render([
    ['ID', input.id],
    ['Folders', input.folders.join(',')],
    ['Filename', input.filename],
    ['WordPressVersion', version],
    ['BackendVersion', version],
    ['UpdatedAt', input.updatedAt],
    ['GitFingerprint', input.gitFingerprint],
    ['GitRef', input.gitRef],
    ['DisableUpdates', input.disableUpdates ? 'true' : undefined],
  ]);
}

export interface RepositoryMetadataInput {
  folders: string[];
  repoUrl: string;
  repoName: string;
  gitFingerprint?: string;
  gitRef?: string;
}

/** Written by a repository import; this form alone ends with a line feed. */
export function repositoryMetadata(input: RepositoryMetadataInput): string {
  return `${render([
    ['ID', 0],
    ['Folders', input.folders.join(',')],
    ['GitFingerprint', input.gitFingerprint],
    ['GitRef', input.gitRef],
    ['RepoUrl', input.repoUrl],
    ['RepoName', input.repoName],
    ['RepoImport', 'true'],
  ])}\n`;
}

/** Written when the user declares a folder a locally modified addon. */
export function customMetadata(input: { id: number; folders: string[]; updatedAt: string }): string {
  return render([
    ['ID', input.id],
    ['Folders', input.folders.join(',')],
    ['Filename', CUSTOM_FILENAME],
    ['UpdatedAt', input.updatedAt],
    ['DisableUpdates', 'true'],
    ['CustomAddon', 'true'],
  ]);
}

/** Written by the scan for a folder it matched to the catalogue but that had no file. */
export function scanMetadata(input: { id: number; folders: string[]; filename: string; updatedAt: string }): string {
  return render([
    ['ID', input.id],
    ['Folders', input.folders.join(',')],
    ['Filename', input.filename],
    ['UpdatedAt', input.updatedAt],
  ]);
}

/** Adds one "Key: value" line to an existing file's text, keeping its final line feed if it had one. */
export function appendLine(text: string, key: string, value: string): string {
  if (text === '') return `${key}: ${value}`;
  if (text.endsWith('\n')) return `${text}${key}: ${value}\n`;
  return `${text}\n${key}: ${value}`;
}

/** Flips "DisableUpdates: true"; answers the new text and whether updates are now disabled. */
export function toggleDisableUpdates(text: string): { text: string; disabled: boolean } {
  if (text.includes('DisableUpdates: true')) {
    const stripped = text.split('\nDisableUpdates: true').join('').replace(/^DisableUpdates: true\n?/, '');
    return { text: stripped, disabled: false };
  }
  return { text: appendLine(text, 'DisableUpdates', 'true'), disabled: true };
}
