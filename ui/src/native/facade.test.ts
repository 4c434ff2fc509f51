import { describe, expect, it, vi } from 'vitest';
import { bytesToBase64 } from './base64';
import type { CommandName } from './commands';
import { PageError } from './errors';
import { NativeFacade, type Invoke } from './facade';

type Reply = { result: unknown } | { error: unknown } | { rejected: string };

/** A facade over a fake core: each command answers from the table (default: null). */
function facadeWith(replies: Partial<Record<CommandName, Reply | ((args: Record<string, unknown>) => Reply)>>) {
  const calls: [string, Record<string, unknown>][] = [];
  const invoke = ((name: CommandName, args: Record<string, unknown>) => {
    calls.push([name, args]);
    const entry = replies[name];
    const reply = typeof entry === 'function' ? entry(args) : (entry ?? { result: null });
    if ('result' in reply) return Promise.resolve(reply.result);
    if ('error' in reply) return Promise.reject(reply.error);
    return Promise.reject(reply.rejected);
  }) as unknown as Invoke;
  return { native: new NativeFacade(invoke), calls };
}

const notFound = { error: { code: 'NOT_FOUND', message: 'No such file or directory' } };

describe('command errors', () => {
  it('become page errors with code, path and blocker type unchanged', async () => {
    const { native } = facadeWith({
      fs_delete: { error: { code: 'ELOCKED', message: 'Folder is in use', path: '/g/AddOns/X', blockerType: 'locked' } },
      fs_copy: { error: { code: 'IO_ERROR', message: '' } },
      fs_create_dir: { error: {} },
      extract_zip: { rejected: 'invalid args `zipPath` for command `extract_zip`: missing' },
    });
    const locked = await native.deleteFolder('/g/AddOns/X').catch((e: unknown) => e);
    expect(locked).toBeInstanceOf(PageError);
    expect(locked).toMatchObject({ message: 'Folder is in use', code: 'ELOCKED', path: '/g/AddOns/X', blockerType: 'locked' });
    await expect(native.copyFile('/a', '/b')).rejects.toMatchObject({ message: 'IO_ERROR', code: 'IO_ERROR' });
    await expect(native.createFolder('/a')).rejects.toMatchObject({ message: 'Native request failed' });
    await expect(native.extractZip('', '/x')).rejects.toThrow(/invalid args `zipPath`/);
  });

  it('a missing folder reads as empty; other failures still reach the caller', async () => {
    const { native } = facadeWith({ fs_read_dir: notFound, fs_read_dir_and_files: notFound });
    expect(await native.readDir('/nowhere')).toEqual([]);
    expect(await native.readDirAndFiles('/nowhere')).toEqual({ files: [], directories: [] });
    const denied = facadeWith({ fs_read_dir: { error: { code: 'PERMISSION_DENIED', message: 'Permission denied' } } });
    await expect(denied.native.readDir('/root')).rejects.toMatchObject({ code: 'PERMISSION_DENIED' });
  });

  it('never-throwing methods answer a record or a neutral value', async () => {
    const failing = { error: { code: 'IO_ERROR', message: 'boom' } };
    const silent = { error: { code: 'X', message: '' } };
    const { native } = facadeWith({
      fs_exists: failing,
      open_external_url: failing,
      show_item_in_folder: silent,
      get_or_create_uuid: silent,
      check_interface_folder: failing,
      check_wow_version: failing,
    });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(await native.fileExists('/x')).toBe(false);
    expect(await native.openExternalUrl('https://example.com')).toEqual({ success: false, error: 'boom' });
    expect(await native.showItemInFolder('/x')).toEqual({ success: false, error: 'X' });
    expect(await native.retrieveUuid()).toEqual({ success: false, error: 'X' });
    expect(await native.checkInterfaceFolder('/x')).toBe(false);
    expect(await native.checkWowVersion('/x')).toBeNull();
    const ok = facadeWith({ open_external_url: { result: null }, get_or_create_uuid: { result: { uuid: 'u-1' } } });
    expect(await ok.native.openExternalUrl('https://example.com')).toEqual({ success: true });
    expect(await ok.native.retrieveUuid()).toEqual({ success: true, uuid: 'u-1' });
  });

  it('a core without setup commands is not in setup mode; other failures are errors', async () => {
    const { native } = facadeWith({
      get_setup_context: { rejected: 'command get_setup_context not found' },
      is_setup_mode: { rejected: 'command is_setup_mode not found' },
    });
    expect(await native.getSetupContext()).toEqual({ active: false, isDev: false, installDir: '' });
    expect(await native.isSetupMode()).toBe(false);
    const broken = facadeWith({ get_setup_context: { error: { code: 'IO_ERROR', message: 'disk' } } });
    await expect(broken.native.getSetupContext()).rejects.toMatchObject({ code: 'IO_ERROR' });
  });
});

describe('arguments', () => {
  it('sends text as utf8 and bytes, views and blobs as base64', async () => {
    const { native, calls } = facadeWith({});
    const bytes = new Uint8Array([0, 1, 2, 250, 255]);
    await native.writeFile('/f.txt', 'héllo');
    await native.overwriteFile('/f.bin', bytes);
    await native.writeFile('/v.bin', new DataView(bytes.buffer, 1, 3));
    await native.writeFile('/b.bin', new Blob([bytes]));
    expect(calls.map(([, args]) => args)).toEqual([
      { filePath: '/f.txt', contents: 'héllo', encoding: 'utf8', overwrite: false },
      { filePath: '/f.bin', contents: bytesToBase64(bytes), encoding: 'base64', overwrite: true },
      { filePath: '/v.bin', contents: bytesToBase64(new Uint8Array([1, 2, 250])), encoding: 'base64', overwrite: false },
      { filePath: '/b.bin', contents: bytesToBase64(bytes), encoding: 'base64', overwrite: false },
    ]);
  });

  it('fills defaults and coerces flags and ids', async () => {
    const { native, calls } = facadeWith({});
    await native.setGuestMode('yes');
    await native.setDevMode(0);
    await native.setAppLanguage('de');
    await native.downloadZipFromUrl('https://x/a.zip', 'a.zip', 42);
    await native.downloadZipFromUrl('https://x/a.zip', 'a.zip');
    await native.startProcessMonitoring('/g/Wow.exe', 7);
    await native.purgeStaleAddonUndo('/g/AddOns');
    await native.launchExe('/g/Wow.exe');
    native.sendDevLog(undefined, 'line');
    expect(calls).toEqual([
      ['set_guest_mode', { isGuest: true }],
      ['set_dev_mode', { enabled: false }],
      ['set_app_language', { language: 'de' }],
      ['download_zip_from_url', { url: 'https://x/a.zip', fileName: 'a.zip', progressId: '42' }],
      ['download_zip_from_url', { url: 'https://x/a.zip', fileName: 'a.zip', progressId: null }],
      ['start_process_monitoring', { exePath: '/g/Wow.exe', serverId: '7', intervalMs: 5000 }],
      ['purge_stale_addon_undo', { addonsDir: '/g/AddOns', keepIds: [] }],
      ['launch_exe', { exePath: '/g/Wow.exe', serverData: null }],
      ['write_dev_log', { level: 'log', message: 'line' }],
    ]);
  });

  it('passes large archives through base64 intact', async () => {
    const big = new Uint8Array(100_000).map((_, i) => (i * 7) % 256);
    const reference = Buffer.from(big).toString('base64');
    const { native, calls } = facadeWith({ fs_read_base64: { result: reference } });
    await native.saveZipFile(big, 'big.zip');
    expect(calls[0]?.[1].contents).toBe(reference);
    expect(Buffer.from(await native.readBinaryFile('/big.zip')).equals(Buffer.from(big))).toBe(true);
  });

  it('reports a textual write-test error as a page error', async () => {
    const { native } = facadeWith({
      check_addons_folder_writable: { result: { writable: false, error: 'Access is denied.' } },
      fix_addons_folder_permissions: { result: { writable: true, error: null } },
    });
    const denied = await native.checkAddonsFolderWritable('/g');
    expect(denied.writable).toBe(false);
    expect(denied.error).toBeInstanceOf(PageError);
    expect(denied.error?.message).toBe('Access is denied.');
    expect(await native.fixAddonsFolderPermissions('/g')).toEqual({ writable: true, error: null });
  });
});

describe('local event bus', () => {
  it('a throwing listener is logged and the others still run; unsubscribe stops delivery', () => {
    const { native } = facadeWith({});
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const seen: unknown[] = [];
    native.on('update-progress', () => {
      throw new Error('bad listener');
    });
    const stop = native.onUpdateProgress((percent) => seen.push(percent));
    native.bus.emit('update-progress', 40);
    stop();
    native.bus.emit('update-progress', 80);
    expect(seen).toEqual([40]);
    expect(log).toHaveBeenCalledWith('[Brimvale] Listener for update-progress failed:', expect.any(Error));
  });

  it('path helpers follow the platform once it is known', () => {
    const { native } = facadeWith({});
    native.setPlatform('windows');
    expect(native.pathJoin('C:\\WoW', 'Interface')).toBe('C:\\WoW\\Interface');
    native.setPlatform('linux');
    expect(native.pathJoin('/wow', 'Interface')).toBe('/wow/Interface');
    expect(native.pathResolve('/wow', 'x')).toBe('/wow/x');
  });
});
