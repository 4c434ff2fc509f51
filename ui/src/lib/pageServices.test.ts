import { beforeEach, describe, expect, it, vi } from 'vitest';

// The page-wide facade, replaced by a controllable stand-in.
const native = {
  ready: true,
  getConfig: vi.fn(),
  openExternalUrl: vi.fn(),
};
vi.mock('@/native/native', () => ({
  isNativeReady: () => native.ready,
  whenNativeReady: () => Promise.resolve(native),
}));

const { openExternal } = await import('./externalLinks');
const { getBackendUrl, knownBackendUrl } = await import('./webServiceBase');
const { isRoutedUrl } = await import('./remoteDomains');

beforeEach(() => {
  vi.restoreAllMocks();
  native.ready = true;
  native.getConfig.mockReset();
  native.openExternalUrl.mockReset();
});

describe('openExternal', () => {
  it('trims, skips empty addresses and reports failures as false', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    native.openExternalUrl.mockResolvedValueOnce({ success: true });
    expect(await openExternal('  https://example.com/a  ')).toBe(true);
    expect(native.openExternalUrl).toHaveBeenCalledWith('https://example.com/a');
    expect(await openExternal('   ')).toBe(false);
    expect(native.openExternalUrl).toHaveBeenCalledTimes(1);
    native.openExternalUrl.mockResolvedValueOnce({ success: false, error: 'Only http and https URLs are allowed.' });
    expect(await openExternal('ftp://x')).toBe(false);
    native.openExternalUrl.mockRejectedValueOnce(new Error('bridge gone'));
    expect(await openExternal('https://example.com/b')).toBe(false);
    expect(log.mock.calls.map((call) => call[0])).toEqual(['Failed to open external URL:', 'Failed to open external URL:']);
  });
});

describe('web-service address', () => {
  it('needs the facade, shares one question, retries after a failure and drops trailing slashes', async () => {
    native.ready = false;
    await expect(getBackendUrl()).rejects.toThrow('Native bridge is not ready. Configuration cannot be retrieved.');
    native.ready = true;

    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    native.getConfig.mockRejectedValueOnce(new Error('core busy'));
    await expect(getBackendUrl()).rejects.toThrow('core busy');
    expect(log).toHaveBeenCalledWith('Error retrieving config:', expect.any(Error));

    native.getConfig.mockResolvedValue({ success: true, BACKEND_URL: 'https://web.brimvale.localhost:8443//' });
    const [a, b] = await Promise.all([getBackendUrl(), getBackendUrl()]);
    expect(a).toBe('https://web.brimvale.localhost:8443');
    expect(b).toBe(a);
    expect(await getBackendUrl()).toBe(a);
    expect(native.getConfig).toHaveBeenCalledTimes(2);
    expect(knownBackendUrl()).toBe(a);
    // Plain fetches to the configured service now go through the core too.
    expect(isRoutedUrl('https://web.brimvale.localhost:8443/wp-json/wp/v2/')).toBe(true);
  });
});
