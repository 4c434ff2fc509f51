// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LOADING_SCREEN_ID, removeLoadingScreen } from './loadingScreen';

function setUp(routes: string): void {
  document.body.innerHTML = `<div id="${LOADING_SCREEN_ID}"></div><div class="app-body">${routes}</div>`;
}

const screenGone = () => expect(document.getElementById(LOADING_SCREEN_ID)).toBeNull();

describe('loading screen', () => {
  afterEach(() => {
    document.body.innerHTML = '';
  });

  it('leaves once the first page is in the routes area', async () => {
    setUp('<div class="spinner-wrap"></div>');
    removeLoadingScreen();
    const body = document.querySelector('.app-body')!;
    await new Promise((resolve) => requestAnimationFrame(resolve));
    expect(document.getElementById(LOADING_SCREEN_ID)).not.toBeNull();
    body.innerHTML = '<main>Login</main>';
    await vi.waitFor(screenGone);
  });

  it('leaves right away when the page is already there', async () => {
    setUp('<main>Servers</main>');
    removeLoadingScreen();
    await vi.waitFor(screenGone);
  });
});
