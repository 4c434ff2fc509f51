// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { installExternalLinkGuard, isDevToolsShortcut, isLocalUrl } from './externalLinks';

const ORIGIN = 'http://127.0.0.1:5000';

describe('local or external', () => {
  it.each([
    ['', true],
    ['#/servers', true],
    ['/settings', true],
    ['?x=1', true],
    ['./a', true],
    ['../b', true],
    ['mailto:me@example.com', true],
    ['brimvale://app/index.html', true],
    ['http://[bad', true],
    [`${ORIGIN}/page`, true],
    ['http://localhost:1420/', true],
    ['https://web.brimvale.localhost/x', true],
    ['http://127.0.0.1:9/', true],
    ['https://example.com/a', false],
    ['http://github.com/', false],
    ['  https://example.com  ', false],
  ])('%s -> local %s', (url, local) => {
    expect(isLocalUrl(url, ORIGIN)).toBe(local);
  });
});

describe('the guard in a page', () => {
  // One page-wide guard for this file: it installs once per window.
  const opened: string[] = [];
  let clock = 10_000;
  const realOpen: string[] = [];
  window.open = ((url?: string | URL) => {
    realOpen.push(String(url));
    return null;
  }) as typeof window.open;
  installExternalLinkGuard(window, { open: (url) => opened.push(url), now: () => clock });

  afterEach(() => {
    opened.length = 0;
    realOpen.length = 0;
    document.body.innerHTML = '';
  });

  function link(href: string): HTMLAnchorElement {
    const a = document.createElement('a');
    a.href = href;
    a.innerHTML = '<span>text</span>';
    document.body.appendChild(a);
    return a;
  }

  it('hands external link clicks to the system browser and cancels them', () => {
    const a = link('https://example.com/docs');
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    (a.firstChild as HTMLElement).dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
    const middle = new MouseEvent('auxclick', { bubbles: true, cancelable: true, button: 1 });
    a.dispatchEvent(middle);
    expect(opened).toEqual(['https://example.com/docs', 'https://example.com/docs']);
  });

  it('lets local links through', () => {
    const a = link('#/servers');
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    a.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(false);
    expect(opened).toEqual([]);
  });

  it('opens an external new window only within a second of a gesture', () => {
    clock = 50_000;
    expect(window.open('https://example.com/a')).toBeNull();
    document.body.dispatchEvent(new Event('pointerdown', { bubbles: true }));
    clock += 999;
    window.open('https://example.com/b');
    clock += 2;
    window.open('https://example.com/c');
    expect(opened).toEqual(['https://example.com/b']);
    expect(realOpen).toEqual([]);
  });

  it('opens local windows normally and gives a substitute for blank ones', () => {
    window.open('#/news');
    expect(realOpen).toEqual(['#/news']);
    const blank = window.open('about:blank') as Window;
    blank.location.href = 'https://example.com/x';
    blank.location.assign('https://example.com/y');
    blank.location.replace('https://example.com/z');
    blank.close();
    blank.focus();
    const none = window.open() as Window;
    none.location.href = 'https://example.com/w';
    expect(opened).toEqual(['https://example.com/x', 'https://example.com/y', 'https://example.com/z', 'https://example.com/w']);
  });

  it('suppresses the context menu and developer-tool keys', () => {
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.body.dispatchEvent(menu);
    expect(menu.defaultPrevented).toBe(true);
    const f12 = new KeyboardEvent('keydown', { key: 'F12', bubbles: true, cancelable: true });
    document.body.dispatchEvent(f12);
    expect(f12.defaultPrevented).toBe(true);
    const typing = new KeyboardEvent('keydown', { key: 'i', ctrlKey: true, bubbles: true, cancelable: true });
    document.body.dispatchEvent(typing);
    expect(typing.defaultPrevented).toBe(false);
  });

  it.each([
    [{ key: 'I', ctrlKey: true, shiftKey: true }, true],
    [{ key: 'j', ctrlKey: true, shiftKey: true }, true],
    [{ key: 'C', ctrlKey: true, shiftKey: true }, true],
    [{ key: 'C', ctrlKey: true, shiftKey: false }, false],
    [{ key: 'K', ctrlKey: true, shiftKey: true }, false],
  ])('dev-tools shortcut %o -> %s', (event, expected) => {
    expect(isDevToolsShortcut(event)).toBe(expected);
  });
});
