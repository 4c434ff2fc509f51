// The loading screen is part of the page's HTML, so it shows before any script runs.
export const LOADING_SCREEN_ID = 'loading-screen';
// Never keep the user behind the loading screen if no page ever shows.
const GIVE_UP_AFTER_MS = 5000;
const FADE_FALLBACK_MS = 200;

export function setLoadingText(text: string): void {
  const label = document.querySelector(`#${LOADING_SCREEN_ID} .loading-text`);
  if (label) label.textContent = text;
}

// The routes area holds a page rather than nothing or the spinner of a page still loading.
function pageRendered(): boolean {
  const body = document.querySelector('.app-body');
  return !!body && body.childElementCount > 0 && !body.querySelector(':scope > .spinner-wrap');
}

function whenPageRendered(run: () => void): void {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    observer.disconnect();
    clearTimeout(timer);
    run();
  };
  const observer = new MutationObserver(() => {
    if (pageRendered()) once();
  });
  const timer = setTimeout(once, GIVE_UP_AFTER_MS);
  if (pageRendered()) {
    once();
    return;
  }
  observer.observe(document.body, { childList: true, subtree: true });
}

// Two frames: the first is the one the page is drawn in, the second starts after it was shown.
function afterNextPaint(run: () => void): void {
  requestAnimationFrame(() => requestAnimationFrame(run));
}

/** Fades the loading screen out as soon as the first page has painted. */
export function removeLoadingScreen(): void {
  whenPageRendered(() =>
    afterNextPaint(() => {
      const screen = document.getElementById(LOADING_SCREEN_ID);
      if (!screen) return;
      screen.classList.add('done');
      let gone = false;
      const remove = () => {
        if (gone) return;
        gone = true;
        screen.remove();
        // The developer log's start-up figure; the performance table reads it too.
        console.info(`[Brimvale] Loading screen gone ${Math.round(performance.now())} ms after the page started`);
      };
      screen.addEventListener('transitionend', remove, { once: true });
      // Without a transition (reduced motion), remove it right away.
      setTimeout(remove, FADE_FALLBACK_MS);
    }),
  );
}
