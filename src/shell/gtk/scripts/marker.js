// Injected into the page's own world at document start: tells the page's transport that it
// runs inside the window.
window.__brimvaleHost = 'gtk';
