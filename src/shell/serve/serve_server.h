#pragma once
#include "bridge/dispatcher.h"
#include "shell/assets.h"
#include "shell/serve/event_log.h"
#include "shell/serve/serve_access.h"
#include "shell/window_ops.h"
#include "util/events.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace brimvale::shell {

class ServeHttpServer;

// Browser mode: the embedded interface and the command bridge over HTTP on 127.0.0.1.
//   GET  /?token=T      sets the session cookie and redirects to "/"
//   GET  /<asset>       the interface files (documents with the content security policy)
//   POST /api/invoke    {"name","args"} -> reply envelope
//   POST /api/window    {"op","edge"}   -> reply envelope (no window: no-ops)
//   GET  /api/events?after=N            -> long poll for events
// Every request needs this server's Host, no foreign Origin (an empty one is foreign), and
// the token (query, cookie or X-Brimvale-Token header); anything else gets 403, runs nothing
// and ends its connection. Bodies past `max_body_bytes` get 413 without being read.
//
// No other local process can starve the page: every connection has a thread of its own; a
// connection that has not shown the token must send each request head within
// `header_timeout`; one client address holds at most `max_connections_per_client`
// connections and all together `max_connections` (past either, the oldest connection that
// has not shown the token is closed); the listen queue holds `listen_backlog` connections.
class ServeServer {
public:
  struct Options {
    std::chrono::milliseconds event_wait{25000};
    std::string token;  // empty: a random one
    std::chrono::milliseconds header_timeout{3000};
    std::chrono::milliseconds keep_alive{5000};  // idle time between requests of a trusted connection
    std::chrono::milliseconds io_timeout{5000};  // any single read or write
    std::size_t max_connections_per_client = 32;
    std::size_t max_connections = 256;
    std::size_t max_body_bytes = std::size_t(96) << 20;  // the JSON limit of a command's arguments
    int listen_backlog = 512;
  };

  ServeServer(Dispatcher& dispatcher, EventHub& events, const AssetSource& assets, Options options);
  ~ServeServer();
  ServeServer(const ServeServer&) = delete;
  ServeServer& operator=(const ServeServer&) = delete;

  // Binds 127.0.0.1 on `port` (0: any free port). Throws std::runtime_error on failure,
  // naming a port that another program (or another Brimvale) already listens on.
  void bind(int port);
  int port() const { return rules_.port; }
  // The one address to open: carries the token.
  std::string url() const;
  // Serves on a thread of its own from now until stop(); call after bind().
  void start();
  void stop();

private:
  void install_routes();

  Dispatcher& dispatcher_;
  EventHub& events_;
  const AssetSource& assets_;
  Options options_;
  ServeAccessRules rules_;
  std::shared_ptr<EventLog> log_;
  NoWindowControls window_;
  std::unique_ptr<ServeHttpServer> server_;
  std::thread thread_;
};

}  // namespace brimvale::shell
