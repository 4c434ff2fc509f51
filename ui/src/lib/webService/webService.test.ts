import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { HttpAnswer, HttpRequestArgs } from '@/native/commands';

// A core that answers every http_request from `answer` and records what it was asked.
const core = vi.hoisted(() => ({
  sent: [] as HttpRequestArgs[],
  answer: (() => ({ status: 200, statusText: 'OK', headers: {}, body: '{}', encoding: 'utf8' })) as (args: HttpRequestArgs) => HttpAnswer,
  token: 'tok' as string | null,
}));
vi.mock('@/native/native', () => {
  const native = {
    getConfig: async () => ({ success: true, BACKEND_URL: 'https://web.example/' }),
    retrieveToken: async () => (core.token ? { success: true, token: core.token } : { success: false, error: 'No token' }),
    call: async (_name: string, args: HttpRequestArgs) => {
      core.sent.push(args);
      return core.answer(args);
    },
  };
  return { isNativeReady: () => true, whenNativeReady: async () => native };
});

const api = await import('./index');

beforeEach(() => {
  core.sent.length = 0;
  core.token = 'tok';
  core.answer = () => ({ status: 200, statusText: 'OK', headers: {}, body: '{}', encoding: 'utf8' });
});

const last = () => core.sent[core.sent.length - 1] as HttpRequestArgs;

describe('web-service endpoints', () => {
  it.each([
    ['login', () => api.login('me', 'pw'), 'POST', 'https://web.example/wp-json/wp/v2/users/login', false, '{"username":"me","password":"pw"}'],
    ['user record', () => api.fetchUser(7), 'GET', 'https://web.example/wp-json/wp/v2/users/7', true, undefined],
    ['server list', () => api.updateUserMeta({ user_servers: [] }), 'POST', 'https://web.example/wp-json/wp/v2/users/update-meta', true, '{"meta":{"user_servers":[]}}'],
    ['delete server', () => api.deleteServer('s1'), 'POST', 'https://web.example/wp-json/wp/v2/users/delete-server', true, '{"s_id":"s1"}'],
    ['id check', () => api.validateServerId('s1'), 'POST', 'https://web.example/wp-json/wp/v2/validate-server-id', true, '{"s_id":"s1"}'],
    ['site settings', () => api.siteSettings(), 'GET', 'https://web.example/wp-json/wp/v2/site-settings', false, undefined],
    ['heartbeat', () => api.sendHeartbeat({ uuid: 'u' }), 'POST', 'https://web.example/wp-json/wp/v2/app/heartbeat', false, '{"uuid":"u"}'],
    ['public user', () => api.publicUserInfo(3), 'GET', 'https://web.example/wp-json/wp/v2/public-user-info/3', false, undefined],
    ['addon', () => api.getAddon('wotlk', 12), 'GET', 'https://web.example/wp-json/wp/v2/wotlk-addons/12', false, undefined],
  ])('%s', async (_name, call, method, url, bearer, body) => {
    await call();
    expect(last()).toMatchObject({ method, url });
    expect(last().headers?.Authorization).toBe(bearer ? 'Bearer tok' : undefined);
    expect(last().body).toBe(body);
    // The core adds the API key; the page never sends one of its own.
    expect(Object.keys(last().headers ?? {}).map((h) => h.toLowerCase())).not.toContain('x-api-key');
  });

  it('fails without a token before sending anything', async () => {
    core.token = null;
    await expect(api.fetchUser(7)).rejects.toThrow('Failed to retrieve token.');
    expect(core.sent).toEqual([]);
  });

  it('reads paged lists with their totals and queries as the service expects', async () => {
    core.answer = () => ({ status: 200, statusText: 'OK', headers: { 'X-WP-Total': '30', 'X-WP-TotalPages': '3' }, body: '[{"id":1}]', encoding: 'utf8' });
    expect(await api.newsPosts(2, 5)).toEqual({ items: [{ id: 1 }], total: 30, totalPages: 3 });
    const url = new URL(last().url);
    expect(url.pathname).toBe('/wp-json/wp/v2/posts');
    expect(Object.fromEntries(url.searchParams)).toEqual({
      page: '2',
      per_page: '12',
      _embed: 'wp:featuredmedia',
      _fields: 'id,date,link,title,excerpt,featured_media,categories,_links,_embedded',
      status: 'publish',
      categories_exclude: '5',
    });
    expect(last().timeoutMs).toBe(20000);

    await api.searchNested({ search: 'bag', expansion: 'wotlk', categories: [4, 9], per_page: 20 });
    expect(Object.fromEntries(new URL(last().url).searchParams)).toEqual({
      search: 'bag',
      per_page: '20',
      page: '1',
      categories: '4,9',
      post_type: 'addon-wotlk',
    });
    expect(last().timeoutMs).toBe(10000);
  });

  it('sends the counters as a form and ignores their failures', async () => {
    core.answer = () => ({ status: 500, statusText: 'Error', headers: {}, body: '', encoding: 'utf8' });
    api.incrementAddonDownload(12, 'wotlk-addons');
    await vi.waitFor(() => expect(core.sent).toHaveLength(1));
    expect(last()).toMatchObject({
      url: 'https://web.example/wp-admin/admin-ajax.php',
      method: 'POST',
      body: 'action=increment_addon_download&addon_id=12&post_type=wotlk-addons',
    });
    expect(last().headers?.['Content-Type']).toMatch(/^application\/x-www-form-urlencoded/);
  });

  it.each([
    [{ status: 503, body: '' }, 'Failed to load changelog (503)'],
    [{ status: 200, body: '{"code":"x"}' }, 'Invalid changelog response'],
  ])('changelog failure %o', async (answer, message) => {
    core.answer = () => ({ statusText: '', headers: {}, encoding: 'utf8', ...answer });
    await expect(api.changelog()).rejects.toThrow(message);
  });

  it('the health check takes any status as an answer', async () => {
    core.answer = () => ({ status: 404, statusText: 'Not Found', headers: {}, body: 'nope', encoding: 'utf8' });
    await expect(api.checkServiceHealth()).resolves.toBeUndefined();
    expect(last()).toMatchObject({ url: 'https://web.example/wp-json/wp/v2/', timeoutMs: 5000 });
  });

  it('categories come as value and label whatever the service calls them', async () => {
    core.answer = () => ({ status: 200, statusText: 'OK', headers: {}, body: '[{"id":3,"name":"Bags"},{"value":"ui","label":"UI"},{"x":1}]', encoding: 'utf8' });
    expect(await api.addonCategories('tbc')).toEqual([
      { value: 3, label: 'Bags' },
      { value: 'ui', label: 'UI' },
    ]);
  });

  it('keeps the core installation id, or makes one and hands it to the core', async () => {
    const storeUuid = vi.fn(async () => ({ success: true }));
    expect(await api.installationId({ retrieveUuid: async () => ({ success: true, uuid: 'kept' }), storeUuid })).toBe('kept');
    const made = await api.installationId({ retrieveUuid: async () => ({ success: false, error: 'No UUID' }), storeUuid });
    expect(made).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(storeUuid).toHaveBeenCalledWith(made);
  });
});
