// The loading screen is part of the page's HTML, so it shows before any script runs.
export const LOADING_SCREEN_ID = 'loading-screen';
const REMOVE_AFTER_MS = 100;

export function setLoadingText(text: string): void {
  const label = document.querySelector(`#${LOADING_SCREEN_ID} .loading-text`);
  if (label) label.textContent = text;
}

/** Fades the loading screen out shortly after the application is ready. */
export function removeLoadingScreen(): void {
  setTimeout(() => {
    const screen = document.getElementById(LOADING_SCREEN_ID);
    if (!screen) return;
    screen.classList.add('done');
    screen.addEventListener('transitionend', () => screen.remove(), { once: true });
    // Without a transition (reduced motion), remove it right away.
    setTimeout(() => screen.remove(), 400);
  }, REMOVE_AFTER_MS);
}
