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

namespace httplib {
class Server;
}

namespace brimvale::shell {

// Browser mode: the embedded interface and the command bridge over HTTP on 127.0.0.1.
//   GET  /?token=T      sets the session cookie and redirects to "/"
//   GET  /<asset>       the interface files (documents with the content security policy)
//   POST /api/invoke    {"name","args"} -> reply envelope
//   POST /api/window    {"op","edge"}   -> reply envelope (no window: no-ops)
//   GET  /api/events?after=N            -> long poll for events
// Every request needs this server's Host, no foreign Origin, and the token (query, cookie or
// X-Brimvale-Token header); anything else gets 403 and runs nothing.
class ServeServer {
public:
  struct Options {
    std::chrono::milliseconds event_wait{25000};
    std::string token;  // empty: a random one
  };

  ServeServer(Dispatcher& dispatcher, EventHub& events, const AssetSource& assets, Options options);
  ~ServeServer();
  ServeServer(const ServeServer&) = delete;
  ServeServer& operator=(const ServeServer&) = delete;

  // Binds 127.0.0.1 on `port` (0: any free port). Throws std::runtime_error on failure.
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
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
};

}  // namespace brimvale::shell
