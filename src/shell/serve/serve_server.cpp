#include "shell/serve/serve_server.h"

#include "platform/sockets.h"
#include "shell/content_policy.h"
#include "shell/page_messages.h"
#include "shell/serve/serve_connections.h"
#include "util/json_strict.h"

#include <httplib.h>

#include <atomic>
#include <charconv>
#include <memory>
#include <stdexcept>

namespace brimvale::shell {

namespace {

constexpr const char* kJson = "application/json";
// A page keeps a few connections and calls many commands over them; closing them often
// made it reconnect all the time.
constexpr std::size_t kMaxRequestsPerConnection = 1000;

// A body httplib writes straight from `bytes`, which must outlive the reply: no copy, and
// httplib leaves a body with a known length uncompressed.
void send_view(httplib::Response& res, std::string_view bytes, const std::string& type) {
  if (bytes.empty()) {
    res.set_content(std::string(), type);
    return;
  }
  res.set_content_provider(bytes.size(), type,
                           [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(bytes.data() + offset, length);
                           });
}

// Command replies are small and change every time: sent as they are, never compressed.
void send_json(httplib::Response& res, std::string body) {
  auto owned = std::make_shared<const std::string>(std::move(body));
  res.set_content_provider(owned->size(), kJson,
                           [owned](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(owned->data() + offset, length);
                           });
}

// What the routes decided about the request this thread is answering.
struct RequestVerdict {
  const DeadlineStream* stream = nullptr;
  bool trusted = false;  // it showed the token (and came from the right host and origin)
  bool close = false;    // refused: the connection ends after the answer
};
thread_local RequestVerdict* t_verdict = nullptr;

void refuse(httplib::Response& res, int status, const char* text) {
  res.status = status;
  res.set_header("Connection", "close");
  res.set_content(text, "text/plain; charset=utf-8");
  if (t_verdict != nullptr) t_verdict->close = true;
}

void forbid(httplib::Response& res) { refuse(res, 403, "Forbidden"); }

std::optional<std::uint64_t> content_length(const httplib::Request& req) {
  if (!req.has_header("Content-Length")) return std::uint64_t(0);
  const std::string text = req.get_header_value("Content-Length");
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// httplib's server with browser mode's own connection handling (serve_connections.h): it
// still accepts, parses and routes, but every connection runs on a thread of its own
// through a DeadlineStream, and the connection table decides who may stay.
class ServeHttpServer : public httplib::Server {
public:
  explicit ServeHttpServer(const ServeServer::Options& options)
      : options_(options), connections_({options.max_connections_per_client, options.max_connections}) {
    new_task_queue = [] { return new ThreadPerTask(); };
    // SO_REUSEADDR only: httplib's default SO_REUSEPORT lets a second server listen on the
    // same port, and the first tab's requests then land on a server with another token.
    set_socket_options([](socket_t fd) { platform::allow_address_reuse(fd); });
    // httplib sends a reply's head and body apart; with Nagle on, the body waits for the
    // client's delayed ACK (~40 ms a request). Accepted sockets inherit it.
    set_tcp_nodelay(true);
    set_payload_max_length(options.max_body_bytes);
    set_keep_alive_max_count(kMaxRequestsPerConnection);
    set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(options.keep_alive).count());
  }

  void raise_backlog() { platform::set_listen_backlog(svr_sock_, options_.listen_backlog); }
  void wake_connections() { connections_.shutdown_all(); }

private:
  bool process_and_close_socket(socket_t sock) override {
    const auto peer = platform::peer_address(sock);
    if (const auto id = connections_.admit(sock, peer ? peer->first : std::string())) {
      serve_connection(sock, *id);
      connections_.release(*id);
    }
    platform::shutdown_socket(sock);
    platform::close_socket(sock);
    return true;
  }

  void serve_connection(socket_t sock, std::uint64_t id) {
    DeadlineStream stream(sock, options_.io_timeout, options_.io_timeout);
    bool trusted = false;
    for (std::size_t served = 0; served < kMaxRequestsPerConnection; ++served) {
      if (trusted) {
        if (!stream.has_buffered() && !platform::wait_readable(sock, options_.keep_alive)) return;
        stream.clear_deadline();
      } else {
        // Until it has shown the token, a connection gets a short time for a whole head.
        stream.set_deadline(std::chrono::steady_clock::now() + options_.header_timeout);
      }
      stream.start_head_capture();
      RequestVerdict verdict;
      verdict.stream = &stream;
      t_verdict = &verdict;
      bool closed = false;
      const bool ok =
          process_request(stream, served + 1 == kMaxRequestsPerConnection, closed, [&stream](httplib::Request&) {
            // The head is complete; the routes decide on the rest.
            stream.stop_head_capture();
            stream.clear_deadline();
          });
      t_verdict = nullptr;
      if (verdict.trusted && !trusted) {
        trusted = true;
        connections_.mark_trusted(id);
      }
      if (!ok || closed || verdict.close) return;
    }
  }

  ServeServer::Options options_;
  ConnectionTable connections_;
};

ServeServer::ServeServer(Dispatcher& dispatcher, EventHub& events, const AssetSource& assets, Options options)
    : dispatcher_(dispatcher),
      events_(events),
      assets_(assets),
      options_(std::move(options)),
      log_(std::make_shared<EventLog>()),
      server_(std::make_unique<ServeHttpServer>(options_)) {
  rules_.token = options_.token.empty() ? random_token() : options_.token;
  events_.attach(log_);
  install_routes();
}

ServeServer::~ServeServer() {
  stop();
  events_.detach(log_);
}

void ServeServer::bind(int port) {
  if (port == 0) {
    const int bound = server_->bind_to_any_port("127.0.0.1");
    if (bound <= 0) throw std::runtime_error("could not bind a port on 127.0.0.1");
    rules_.port = bound;
  } else {
    if (!server_->bind_to_port("127.0.0.1", port)) {
      if (platform::loopback_port_in_use(port)) {
        throw std::runtime_error("port " + std::to_string(port) +
                                 " on 127.0.0.1 is already in use (by another program or another Brimvale); "
                                 "choose another with --port N, or leave --port out to get a free one");
      }
      throw std::runtime_error("could not bind 127.0.0.1:" + std::to_string(port));
    }
    rules_.port = port;
  }
  server_->raise_backlog();
}

std::string ServeServer::url() const {
  return "http://127.0.0.1:" + std::to_string(rules_.port) + "/?token=" + rules_.token;
}

void ServeServer::start() {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  thread_ = std::thread([this, finished] {
    server_->listen_after_bind();
    finished->store(true);
  });
  // stop() only reaches a server that is already listening, so wait for that.
  while (!server_->is_running() && !finished->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ServeServer::stop() {
  log_->stop();
  server_->stop();
  server_->wake_connections();
  if (thread_.joinable()) thread_.join();
}

void ServeServer::install_routes() {
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // httplib drops a header with an empty value; an empty Origin is still an origin (a
    // foreign one), so the raw head is asked too.
    const bool has_origin =
        req.has_header("Origin") || (t_verdict != nullptr && head_has_header(t_verdict->stream->head(), "Origin"));
    const bool allowed = rules_.host_allowed(req.get_header_value("Host")) &&
                         rules_.origin_allowed(req.get_header_value("Origin"), has_origin) &&
                         rules_.token_allowed(req.get_param_value("token"), req.get_header_value("Cookie"),
                                              req.get_header_value("X-Brimvale-Token"));
    if (!allowed) {
      forbid(res);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (t_verdict != nullptr) t_verdict->trusted = true;
    // Bodies are refused before a byte of them is read: too large, or of unknown length.
    const auto length = content_length(req);
    if (req.has_header("Transfer-Encoding") || !length || (req.method == "POST" && !req.has_header("Content-Length"))) {
      refuse(res, 411, "Length Required");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (*length > options_.max_body_bytes) {
      refuse(res, 413, "Payload Too Large");
      return httplib::Server::HandlerResponse::Handled;
    }
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server_->Post("/api/invoke", [this](const httplib::Request& req, httplib::Response& res) {
    // One level for the envelope: arguments nested too deep get the dispatcher's rejection.
    const auto body = util::parse_json_or_discarded(req.body, {util::kMaxJsonDepth + 1, options_.max_body_bytes});
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string()) {
      res.status = 400;
      res.set_content(R"({"rejected":"expected {\"name\": string, \"args\": object}"})", kJson);
      return;
    }
    nlohmann::json args = body.contains("args") ? body["args"] : nlohmann::json::object();
    const Reply reply = dispatcher_.invoke_and_wait(body["name"].get<std::string>(), std::move(args));
    res.set_header("Cache-Control", "no-store");
    send_json(res, reply_envelope(reply));
  });

  server_->Post("/api/window", [this](const httplib::Request& req, httplib::Response& res) {
    const auto body = util::parse_json_or_discarded(req.body);
    const auto text = [&](const char* key) {
      return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>()
                                                                             : std::string();
    };
    res.set_header("Cache-Control", "no-store");
    send_json(res, run_window_message(window_, text("op"), text("edge")));
  });

  server_->Get("/api/events", [this](const httplib::Request& req, httplib::Response& res) {
    std::uint64_t after = 0;
    try {
      after = std::stoull(req.get_param_value("after").empty() ? "0" : req.get_param_value("after"));
    } catch (...) {
      res.status = 400;
      return;
    }
    res.set_header("Cache-Control", "no-store");
    send_json(res, EventLog::to_json(log_->wait_after(after, options_.event_wait)));
  });

  server_->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    if (req.has_param("token")) {
      // Trade the token in the address for a cookie, and drop it from the address bar.
      res.set_header("Set-Cookie", rules_.cookie_name() + "=" + rules_.token + "; Path=/; HttpOnly; SameSite=Strict");
      res.set_redirect("/", 303);
      return;
    }
    const auto key = asset_key_for(req.path);
    const auto asset = key ? assets_.find(*key) : std::nullopt;
    if (!asset) {
      res.status = 404;
      res.set_content("Not found", "text/plain; charset=utf-8");
      return;
    }
    if (asset->is_document) res.set_header("Content-Security-Policy", content_security_policy(build_dev_server()));
    std::string type(asset->mime_type);
    if (type.starts_with("text/")) type += "; charset=utf-8";
    // Variants were compressed at build time; pick one, never compress here.
    const EncodedAsset encoded = pick_encoding(*asset, req.get_header_value("Accept-Encoding"));
    if (!asset->gzip.empty() || !asset->brotli.empty()) res.set_header("Vary", "Accept-Encoding");
    if (!encoded.encoding.empty()) res.set_header("Content-Encoding", std::string(encoded.encoding));
    send_view(res, encoded.bytes, type);
  });
}

}  // namespace brimvale::shell
