// Self-test: what the page shows, as JSON (the value of the last expression).
JSON.stringify({
  transport: document.documentElement.dataset.transport || '',
  origin: location.origin,
  name: document.querySelector('[data-testid=app-name]')?.textContent || '',
  version: document.documentElement.dataset.appVersion || '',
  platform: document.documentElement.dataset.platform || '',
  started: !document.getElementById('loading-screen'),
  userAgent: navigator.userAgent,
  evalBlocked: (() => { try { eval('1'); return false; } catch (e) { return true; } })()
})
