// Injected into the bridge's isolated world at document start: relays the page's posts to
// the "brimvale" message handler, which the page itself cannot see.
(() => {
  const handler = window.webkit.messageHandlers.brimvale;
  document.addEventListener('brimvale:post', (event) => {
    if (typeof event.detail === 'string') handler.postMessage(event.detail);
  });
})();
