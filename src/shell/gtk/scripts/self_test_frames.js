// Self-test, a function body for webkit_web_view_call_async_javascript_function: resolves
// after two animation frames, so the page's current content has gone through a paint.
return new Promise((resolve) => {
  requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)));
});
