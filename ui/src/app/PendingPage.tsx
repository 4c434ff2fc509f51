// Stands in for a page that is built in its own change (servers, server, news, settings),
// so the routes and their guards are in place already.
export function PendingPage({ name }: { name: string }) {
  return <main className="page" data-page={name} data-testid={`page-${name}`} />;
}
