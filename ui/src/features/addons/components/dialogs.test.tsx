// @vitest-environment jsdom
// The addons page's dialogs over a stand-in session: what the user sees, what a choice sets off,
// and what a failure shows.
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState, type ReactElement } from 'react';
import { I18nextProvider } from 'react-i18next';
import { createStore } from 'zustand/vanilla';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { i18n } from '@/i18n/i18n';
import { session as userSession } from '@/lib/session/currentUser';
import type { Ambiguity } from '../detection/scan';
import type { AddonsSession, SessionState } from '../hooks/addonsSession';
import type { CatalogAddon, InstalledAddon } from '../model';

const toasts = vi.hoisted(() => [] as [string, string][]);
const native = vi.hoisted(() => ({
  dirs: [] as string[],
  deleted: [] as string[],
  opened: [] as string[],
  fix: null as null | (() => Promise<{ writable: boolean }>),
}));
const report = vi.hoisted(() => ({ fn: null as null | ((body: unknown) => Promise<void>), sent: [] as unknown[] }));

vi.mock('@/components/toasts/toastStore', () => ({
  showToastMessage: (message: string, type: string) => void toasts.push([message, type]),
}));
vi.mock('@/native/native', () => ({
  whenNativeReady: async () => ({
    pathJoin: (...parts: string[]) => parts.join('/'),
    readDir: async () => native.dirs,
    readDirAndFiles: async () => ({ directories: native.dirs, files: [] }),
    deleteFolder: async (path: string) => void native.deleted.push(path),
    openDirectory: async (path: string) => void native.opened.push(path),
    fixAddonsFolderPermissions: () => (native.fix ?? (async () => ({ writable: true })))(),
  }),
}));
vi.mock('@/lib/webService', async (original) => ({
  ...(await original<typeof import('@/lib/webService')>()),
  reportAddon: (body: unknown) => {
    report.sent.push(body);
    return (report.fn ?? (async () => undefined))(body);
  },
}));

const { initialState, enqueueAmbiguities } = await import('../hooks/addonsSession');
const { AlreadyInstalledDialog, AmbiguityQueue, VariationDialog } = await import('./ConfirmDialogs');
const { FolderPermissionDialog, PermissionErrorDialog } = await import('@/components/PermissionDialogs');
const { ReportDialog } = await import('./ReportDialog');
const { GithubDialog } = await import('./GithubDialog');
const { MissingTokenError } = await import('@/lib/webService');
const { installRecord } = await import('../hooks/useAddonActions');
const { ImageCarousel } = await import('./ImageCarousel');

const GAME = '/games/wow';
const ADDONS = `${GAME}/Interface/AddOns`;

function record(id: number, title: string, folders: string[], fields: Record<string, unknown> = {}): CatalogAddon {
  return { id, title: { rendered: title }, type: 'wotlk-addons', custom_fields: { folder_list: folders.map((f, i) => [f, i === 0 ? '1' : '0']), ...fields } };
}

function installedEntry(base: CatalogAddon): InstalledAddon {
  return { ...base, corrupted: false, missingFolders: [], localVersion: '1.0', disableUpdates: false, customAddon: false, repoImport: false };
}

function fakeSession(catalog: CatalogAddon[] = []) {
  const store = createStore<SessionState>(() => ({ ...initialState(), catalog }));
  const answered = new Set<string>();
  const engine = {
    resolveAddonsDir: vi.fn(async () => ({ gameFolder: GAME, addonsDir: ADDONS })),
    installAddon: vi.fn(async () => true),
    markAsCustom: vi.fn(async () => true),
    switchVariation: vi.fn(async () => true),
    installFromRepository: vi.fn(async () => ({ status: 'installed' }) as { status: string; folders?: string[] }),
    chooseBranch: vi.fn(async () => ({ branches: ['main'], defaultBranch: 'main', gitRef: 'main' })),
    registry: { jobsFor: () => [], size: 0 },
    catalog: { fetchAddonById: vi.fn<(expansion: string, id: number) => Promise<CatalogAddon | null>>(async () => null) },
  };
  const session = {
    key: 'k',
    gameDir: GAME,
    expansion: 'wotlk',
    serverId: 's1',
    serverName: 'Realm',
    engine,
    store,
    context: () => ({ gameDir: GAME, expansion: 'wotlk', installed: store.getState().installed, catalog }),
    rescan: vi.fn(async () => ({})),
    lastScanAt: () => 0,
    lastScanServer: () => 's1',
    updateGroups: vi.fn(),
    answerAmbiguity(folder: string) {
      answered.add(folder.toLowerCase());
      store.setState({ ambiguities: store.getState().ambiguities.filter((a) => a.folder !== folder) });
    },
    queue(found: Ambiguity[]) {
      store.setState({ ambiguities: enqueueAmbiguities(store.getState().ambiguities, found, answered) });
    },
  };
  return session as typeof session & AddonsSession;
}

function show(ui: ReactElement) {
  return render(<I18nextProvider i18n={i18n}>{ui}</I18nextProvider>);
}

beforeEach(() => {
  toasts.length = 0;
  native.dirs = [];
  native.deleted = [];
  native.opened = [];
  native.fix = null;
  report.fn = null;
  report.sent = [];
});

afterEach(() => {
  cleanup();
  userSession.setState({ user: null });
});

describe('the AddOns permission dialog', () => {
  it('fixes the folder: closes and says so', async () => {
    const onClose = vi.fn();
    show(<FolderPermissionDialog gameDir={GAME} error="EACCES: read-only" onClose={onClose} />);
    expect(screen.getByTestId('folder-permission-dialog').textContent).toContain('EACCES: read-only');
    fireEvent.click(screen.getByText('Fix Automatically'));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(toasts).toEqual([['AddOns folder permissions fixed. You can now install and manage addons.', 'success']]);
  });

  it.each([
    ['still not writable', async () => ({ writable: false })],
    ['the fix throws', async () => Promise.reject(new Error('denied'))],
  ])('%s: stays open with the advice', async (_name, fix) => {
    native.fix = fix;
    const onClose = vi.fn();
    show(<FolderPermissionDialog gameDir={GAME} error="read-only" onClose={onClose} />);
    fireEvent.click(screen.getByTestId('permission-fix'));
    const failure = await screen.findByTestId('permission-fix-failed');
    expect(failure.textContent).toContain('Could not fix permissions automatically.');
    expect(failure.textContent).toContain('If this keeps happening, fix write permissions on the game folder or choose a writable installation.');
    expect(onClose).not.toHaveBeenCalled();
    expect(toasts).toEqual([]);
    expect((screen.getByTestId('permission-fix') as HTMLButtonElement).disabled).toBe(false);
  });

  it('the simpler Permission Error dialog explains and closes on "I understand"', () => {
    const onClose = vi.fn();
    show(<PermissionErrorDialog onClose={onClose} />);
    expect(screen.getByText('Permission Error')).toBeTruthy();
    expect(screen.getByTestId('permission-error-dialog').textContent).toContain('located in a protected directory');
    fireEvent.click(screen.getByText('I understand'));
    expect(onClose).toHaveBeenCalled();
  });
});

describe('the report dialog', () => {
  const addon = record(3001, 'Bags &amp; More', ['Bags']);

  function open() {
    userSession.setState({ user: { id: 5, username: 'tester', isGuest: false } as never });
    const onClose = vi.fn();
    show(<ReportDialog session={fakeSession()} addon={addon} onClose={onClose} />);
    return onClose;
  }

  it('asks for text before sending anything', () => {
    open();
    fireEvent.change(screen.getByPlaceholderText('Your message here...'), { target: { value: '   ' } });
    fireEvent.click(screen.getByText('Send'));
    expect(screen.getByText('Please provide some details about the issue.')).toBeTruthy();
    expect(report.sent).toEqual([]);
  });

  it('sends the report with the decoded title and the post type', async () => {
    const onClose = open();
    fireEvent.change(screen.getByPlaceholderText('Your message here...'), { target: { value: 'Crashes on login' } });
    fireEvent.click(screen.getByText('Send'));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(report.sent).toEqual([
      {
        title: 'Report for Addon: Bags & More',
        content: 'Crashes on login',
        meta: { addon_id: 3001, addon_name: 'Bags & More', addon_report_expansion: 'wotlk-addons', post_type: 'wotlk-addons', author_username: 'tester' },
      },
    ]);
    expect(toasts).toEqual([['Report submitted successfully.', 'success']]);
  });

  it.each([
    ['no token', () => new MissingTokenError(), 'Failed to authenticate. Please try again.'],
    ['a failing service', () => new Error('500'), 'Failed to submit report.'],
  ])('%s: says so and stays open', async (_name, failure, message) => {
    report.fn = async () => Promise.reject(failure());
    const onClose = open();
    fireEvent.change(screen.getByPlaceholderText('Your message here...'), { target: { value: 'Broken' } });
    fireEvent.click(screen.getByText('Send'));
    await waitFor(() => expect(toasts).toEqual([[message, 'error']]));
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe('the variation dialog', () => {
  const parent = record(10, 'Name Plates', ['NamePlates', 'NamePlates_Skins'], { has_variations: [11] });
  const lite = record(11, 'Name Plates Lite', ['NamePlates'], { variation: '10' });

  it('lists the family from the parent on; the installed one cannot be chosen; a choice switches', async () => {
    const session = fakeSession([parent]);
    session.engine.catalog.fetchAddonById.mockImplementation(async (_e, id) => (id === 11 ? lite : null));
    const onClose = vi.fn();
    show(<VariationDialog session={session} addon={installedEntry(lite)} onClose={onClose} />);
    await waitFor(() => expect(screen.getAllByTestId('variation-choice')).toHaveLength(2));
    const [first, second] = screen.getAllByTestId('variation-choice') as HTMLButtonElement[];
    expect([first?.textContent, second?.textContent]).toEqual(['Name Plates', 'Name Plates Lite']);
    expect(second?.disabled).toBe(true);
    fireEvent.click(first as HTMLButtonElement);
    expect(onClose).toHaveBeenCalled();
    expect(session.engine.switchVariation).toHaveBeenCalledWith(parent, expect.anything());
  });

  it('a family that cannot be loaded closes with the failure', async () => {
    const session = fakeSession([]);
    session.engine.catalog.fetchAddonById.mockRejectedValue(new Error('offline'));
    const onClose = vi.fn();
    show(<VariationDialog session={session} addon={installedEntry(lite)} onClose={onClose} />);
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(toasts).toEqual([['Failed to load variations.', 'error']]);
    expect(session.engine.switchVariation).not.toHaveBeenCalled();
  });
});

describe('the Confirmation Needed queue', () => {
  const zeta = record(21, 'Zeta Frames', ['Frames', 'Frames_Zeta']);
  const alpha = record(20, 'Alpha Frames', ['Frames', 'Frames_Alpha']);
  const bagA = record(30, 'Bags Classic', ['Bags', 'Bags_Classic']);
  const bagB = record(31, 'Bags Modern', ['Bags', 'Bags_Modern']);
  const frames: Ambiguity = { folder: 'Frames', candidates: [zeta, alpha] };
  const bags: Ambiguity = { folder: 'Bags', candidates: [bagB, bagA] };

  function choices() {
    return screen.getAllByRole('radio').map((radio) => [radio.parentElement?.textContent?.trim(), (radio as HTMLInputElement).checked]);
  }

  it('asks about each folder in turn, candidates by title, the first chosen', async () => {
    const session = fakeSession();
    session.queue([frames, bags]);
    show(<AmbiguityQueue session={session} />);
    expect(choices()).toEqual([['Alpha Frames', true], ['Zeta Frames', false]]);
    fireEvent.click(screen.getByTestId('ambiguity-cancel'));
    await waitFor(() => expect(choices()).toEqual([['Bags Classic', true], ['Bags Modern', false]]));
    expect(session.engine.markAsCustom).toHaveBeenCalledWith(frames, expect.anything());
    fireEvent.click(screen.getByTestId('ambiguity-cancel'));
    await waitFor(() => expect(screen.queryByTestId('ambiguity-dialog')).toBeNull());
  });

  it('a scan during the question adds new folders behind it and never asks an answered one again', () => {
    const session = fakeSession();
    session.queue([frames]);
    session.queue([frames, bags]);
    expect(session.store.getState().ambiguities.map((a) => a.folder)).toEqual(['Frames', 'Bags']);
    session.answerAmbiguity('Frames');
    session.queue([{ ...frames }, bags]);
    expect(session.store.getState().ambiguities.map((a) => a.folder)).toEqual(['Bags']);
  });

  it('installs the choice first and only then removes the other candidates\' own folders', async () => {
    const session = fakeSession();
    native.dirs = ['Frames', 'Frames_Alpha', 'frames_zeta', 'Other'];
    let deletedAtInstall: string[] | null = null;
    session.engine.installAddon.mockImplementation(async () => {
      deletedAtInstall = [...native.deleted];
      return true;
    });
    session.queue([frames]);
    show(<AmbiguityQueue session={session} />);
    fireEvent.click(screen.getByText('Zeta Frames'));
    fireEvent.click(screen.getByTestId('ambiguity-install'));
    await waitFor(() => expect(screen.queryByTestId('ambiguity-dialog')).toBeNull());
    expect(session.engine.installAddon).toHaveBeenCalledWith(zeta, expect.objectContaining({ isReinstall: true }), expect.anything());
    expect(deletedAtInstall).toEqual([]);
    expect(native.deleted).toEqual([`${ADDONS}/Frames_Alpha`]);
    expect(toasts).toEqual([['"Zeta Frames" installed successfully.', 'success']]);
  });

  it.each([
    ['a failed install', async () => false, 'Failed to install "Alpha Frames".'],
    ['a locked file', async () => Promise.reject(Object.assign(new Error('Frames.lua is in use'), { code: 'ELOCKED' })), 'Cannot update Alpha Frames. Frames.lua is in use'],
  ])('%s deletes nothing and says so', async (_name, install, message) => {
    const session = fakeSession();
    native.dirs = ['Frames', 'Frames_Alpha', 'Frames_Zeta'];
    session.engine.installAddon.mockImplementation(install);
    session.queue([frames]);
    show(<AmbiguityQueue session={session} />);
    fireEvent.click(screen.getByTestId('ambiguity-install'));
    await waitFor(() => expect(screen.queryByTestId('ambiguity-dialog')).toBeNull());
    expect(native.deleted).toEqual([]);
    expect(toasts).toEqual([[message, 'error']]);
  });

  it('an AddOns folder outside the game folder installs nothing', async () => {
    const session = fakeSession();
    session.engine.resolveAddonsDir.mockResolvedValue({ gameFolder: GAME, addonsDir: '/elsewhere/AddOns' });
    session.queue([frames]);
    show(<AmbiguityQueue session={session} />);
    fireEvent.click(screen.getByTestId('ambiguity-install'));
    await waitFor(() => expect(toasts).toEqual([['Invalid install path.', 'error']]));
    expect(session.engine.installAddon).not.toHaveBeenCalled();
  });
});

describe('the GitHub import conflict', () => {
  it('shows the folders that already exist and closes', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const session = fakeSession();
      session.engine.installFromRepository.mockResolvedValue({ status: 'conflict', folders: ['QuestLines', 'QuestLines_Config'] });
      const onClose = vi.fn();
      show(<GithubDialog session={session} onClose={onClose} />);
      fireEvent.change(screen.getByTestId('github-url'), { target: { value: 'https://github.com/owner/QuestLines' } });
      await act(async () => {
        await vi.advanceTimersByTimeAsync(600);
      });
      await screen.findByTestId('github-branch');
      fireEvent.click(screen.getByTestId('github-install'));
      const conflict = await screen.findByTestId('github-conflict');
      expect(conflict.textContent).toContain('Installation Conflict');
      expect([...conflict.querySelectorAll('code')].map((c) => c.textContent)).toEqual(['QuestLines', 'QuestLines_Config']);
      expect(session.rescan).not.toHaveBeenCalled();
      fireEvent.click(screen.getByText('Close'));
      expect(onClose).toHaveBeenCalled();
    } finally {
      vi.useRealTimers();
    }
  });

  it('a failed import closes the dialog with the error in a toast', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const session = fakeSession();
      session.engine.installFromRepository.mockRejectedValue(new Error('Repository not found'));
      const onClose = vi.fn();
      show(<GithubDialog session={session} onClose={onClose} />);
      fireEvent.change(screen.getByTestId('github-url'), { target: { value: 'https://github.com/owner/Missing' } });
      await act(async () => {
        await vi.advanceTimersByTimeAsync(600);
      });
      await screen.findByTestId('github-branch');
      fireEvent.click(screen.getByTestId('github-install'));
      await waitFor(() => expect(onClose).toHaveBeenCalled());
      expect(toasts).toEqual([['Repository not found', 'error']]);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('Addon Already Installed', () => {
  const catalogue = record(40, 'Quest Lines', ['QuestLines', 'QuestLines_Config']);
  const repo = { ...installedEntry(record(0, 'QuestLines', ['QuestLines', 'QuestLines_Extra', 'QuestLines_Config'])), repoImport: true };

  it('an install that shares a folder with a repository import asks first; another installs at once', async () => {
    const session = fakeSession();
    session.store.setState({ installed: { QuestLines: repo } });
    expect(await installRecord(session, catalogue)).toBe(false);
    expect(session.store.getState().alreadyInstalled).toEqual({ record: catalogue, repo });
    expect(session.engine.installAddon).not.toHaveBeenCalled();
    const other = record(41, 'Bag Sorter', ['BagSorter']);
    expect(await installRecord(session, other)).toBe(true);
    expect(session.engine.installAddon).toHaveBeenCalledWith(other, expect.anything(), expect.anything());
  });

  it('installs the catalogue addon over the import, then removes the import\'s own folders', async () => {
    const session = fakeSession();
    session.store.setState({ alreadyInstalled: { record: catalogue, repo } });
    native.dirs = ['QuestLines', 'QuestLines_Config', 'questlines_extra'];
    let deletedAtInstall: string[] | null = null;
    session.engine.installAddon.mockImplementation(async () => {
      deletedAtInstall = [...native.deleted];
      return true;
    });
    show(<AlreadyInstalledDialog session={session} record={catalogue} repo={repo} />);
    expect(screen.getByTestId('already-installed').textContent).toContain('You already have this addon installed manually or from a GitHub repository.');
    fireEvent.click(screen.getByTestId('already-installed-install'));
    await waitFor(() => expect(session.store.getState().alreadyInstalled).toBeNull());
    expect(session.engine.installAddon).toHaveBeenCalledWith(catalogue, expect.anything(), expect.objectContaining({ skipRefresh: true }));
    expect(deletedAtInstall).toEqual([]);
    expect(native.deleted).toEqual([`${ADDONS}/questlines_extra`]);
    expect(session.rescan).toHaveBeenCalled();
    expect(toasts).toEqual([]);
  });

  it('a failed install keeps the import and says so', async () => {
    const session = fakeSession();
    session.store.setState({ alreadyInstalled: { record: catalogue, repo } });
    native.dirs = ['QuestLines', 'QuestLines_Extra'];
    session.engine.installAddon.mockResolvedValue(false);
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    show(<AlreadyInstalledDialog session={session} record={catalogue} repo={repo} />);
    fireEvent.click(screen.getByTestId('already-installed-install'));
    await waitFor(() => expect(session.store.getState().alreadyInstalled).toBeNull());
    error.mockRestore();
    expect(native.deleted).toEqual([]);
    expect(toasts).toEqual([['Failed to overwrite addon. Please try again.', 'error']]);
  });
});

describe('the images carousel', () => {
  function Harness(props: { images: string[] }) {
    const [viewer, setViewer] = useState(false);
    return <ImageCarousel images={props.images} viewer={viewer} onViewer={setViewer} />;
  }
  const shown = () => (screen.getByTestId('carousel-image') as HTMLImageElement).getAttribute('src');

  it('steps round the images with the arrows and the thumbnails, and opens the full-size viewer', () => {
    show(<Harness images={['https://img.test/1.png', 'https://img.test/2.png', 'https://img.test/3.png']} />);
    expect([shown(), screen.getByTestId('carousel-position').textContent]).toEqual(['https://img.test/1.png', '1 / 3']);
    fireEvent.click(screen.getByTestId('carousel-prev'));
    expect([shown(), screen.getByTestId('carousel-position').textContent]).toEqual(['https://img.test/3.png', '3 / 3']);
    fireEvent.click(screen.getByTestId('carousel-next'));
    fireEvent.click(screen.getByLabelText('2 / 3'));
    expect(shown()).toBe('https://img.test/2.png');
    fireEvent.click(screen.getByTestId('carousel-slide'));
    expect(screen.getByTestId('image-viewer').querySelector('img')?.getAttribute('src')).toBe('https://img.test/2.png');
    fireEvent.click(screen.getByText('Close Images'));
    expect(screen.queryByTestId('image-viewer')).toBeNull();
  });

  it('one image has no arrows or position', () => {
    show(<Harness images={['https://img.test/only.png']} />);
    expect(shown()).toBe('https://img.test/only.png');
    expect(screen.queryByTestId('carousel-next')).toBeNull();
    expect(screen.queryByTestId('carousel-position')).toBeNull();
  });
});
