// CurseForge's addon and file records, as far as the page relies on them.

export interface CfFile {
  id: number;
  fileName?: string;
  displayName?: string;
  gameVersions?: string[];
  /** 1 release, 2 beta, 3 alpha. */
  releaseType?: number;
  fileDate?: string;
  downloadCount?: number;
  fileLength?: number;
  fileFingerprint?: number;
  downloadUrl?: string | null;
  modules?: (string | { name?: string; folderName?: string })[];
  dependencies?: unknown[];
}

export interface CfAddon {
  id: number;
  name: string;
  slug?: string;
  summary?: string;
  logo?: { url?: string; thumbnailUrl?: string } | null;
  authors?: { name?: string }[];
  categories?: { id?: number; name?: string }[];
  screenshots?: { url?: string }[];
  links?: { websiteUrl?: string } | null;
  downloadCount?: number;
  latestFiles?: CfFile[];
  latestFilesIndexes?: { fileId?: number; filename?: string; releaseType?: number; gameVersion?: string }[];
}

export interface CategoryOption {
  value: number;
  label: string;
  hasChildren?: boolean;
  parentId?: number;
}

export interface CategoryTree {
  parentCategories: CategoryOption[];
  childCategories: Record<string, CategoryOption[]>;
}
