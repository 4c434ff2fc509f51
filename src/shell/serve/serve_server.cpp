/*
 * Runs browser mode over HTTP on 127.0.0.1. The constructor settles the token, sizes the worker
 * pool and attaches the event log to the hub. bind records the port, and start serves on a
 * background thread. A pre-routing handler turns away any request that fails the Host, Origin or
 * token check before a route runs; the routes then pass work to the dispatcher, the no-op window
 * controls, the event log or the asset source.
 */
#include "shell/serve/serve_server.h"

#include "shell/content_policy.h"
#include "shell/page_messages.h"

#include <httplib.h>

#include <atomic>
#include <stdexcept>

namespace brimvale::shell {

namespace {

// Answers go to a browser on the same machine, where compressing them costs far more than it
// saves: brotli takes hundreds of milliseconds for an AddOns scan answer. cpp-httplib
// compresses the exact type "application/json" when the browser offers it, so answers carry
// the charset-qualified type and go out as they are.
constexpr const char* kJson = "application/json; charset=utf-8";

// A 403 with no detail of which check failed.
void forbid(httplib::Response& res) {
  res.status = 403;
  res.set_content("Forbidden", "text/plain; charset=utf-8");
}

}  // namespace

ServeServer::ServeServer(Dispatcher& dispatcher, EventHub& events, const AssetSource& assets, Options options)
    : dispatcher_(dispatcher),
      events_(events),
      assets_(assets),
      options_(std::move(options)),
      log_(std::make_shared<EventLog>()),
      server_(std::make_unique<httplib::Server>()) {
  // An empty option gives a fresh 64-hex-digit token for each server.
  rules_.token = options_.token.empty() ? random_token() : options_.token;
  // Long polls hold a worker each; leave room for invocations beside them.
  server_->new_task_queue = [] { return new httplib::ThreadPool(16); };
  // From here on, every event emitted through the hub is kept for polling pages.
  events_.attach(log_);
  install_routes();
}

ServeServer::~ServeServer() {
  // Stopping first wakes long polls and ends serving before the log leaves the hub.
  stop();
  events_.detach(log_);
}

void ServeServer::bind(int port) {
  if (port == 0) {
    // A result of 0 or less is a failure.
    const int bound = server_->bind_to_any_port("127.0.0.1");
    if (bound <= 0) throw std::runtime_error("could not bind a port on 127.0.0.1");
    // The port is recorded in rules_ because the Host and Origin checks, the cookie name and url()
    // all depend on it.
    rules_.port = bound;
  } else {
    if (!server_->bind_to_port("127.0.0.1", port)) {
      throw std::runtime_error("could not bind 127.0.0.1:" + std::to_string(port));
    }
    rules_.port = port;
  }
}

std::string ServeServer::url() const {
  return "http://127.0.0.1:" + std::to_string(rules_.port) + "/?token=" + rules_.token;
}

void ServeServer::start() {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  // The flag is shared, so the wait below also ends when listening fails and returns at once.
  thread_ = std::thread([this, finished] {
    server_->listen_after_bind();
    finished->store(true);
  });
  // stop() only reaches a server that is already listening, so wait for that.
  while (!server_->is_running() && !finished->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ServeServer::stop() {
  // Stopping the log first makes workers blocked in a long poll return now rather than after
  // event_wait; later polls also return at once.
  log_->stop();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void ServeServer::install_routes() {
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // Asked separately, because get_header_value gives "" both for a missing header and for an
    // empty one.
    const bool has_origin = req.has_header("Origin");
    const bool allowed = rules_.host_allowed(req.get_header_value("Host")) &&
                         rules_.origin_allowed(req.get_header_value("Origin"), has_origin) &&
                         rules_.token_allowed(req.get_param_value("token"), req.get_header_value("Cookie"),
                                              req.get_header_value("X-Brimvale-Token"));
    if (!allowed) {
      forbid(res);
      return httplib::Server::HandlerResponse::Handled;
    }
    // Only allowed requests get these headers; a 403 goes out without them.
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server_->Post("/api/invoke", [this](const httplib::Request& req, httplib::Response& res) {
    // With exceptions off, malformed JSON yields a discarded value, which is not an object and so
    // gets 400.
    const auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string()) {
      res.status = 400;
      res.set_content(R"({"rejected":"expected {\"name\": string, \"args\": object}"})", kJson);
      return;
    }
    // A missing args becomes {}; otherwise args is passed on as given.
    nlohmann::json args = body.contains("args") ? body["args"] : nlohmann::json::object();
    // This worker blocks until the dispatcher replies.
    const Reply reply = dispatcher_.invoke_and_wait(body["name"].get<std::string>(), std::move(args));
    res.set_header("Cache-Control", "no-store");
    res.set_content(reply_envelope(reply), kJson);
  });

  server_->Post("/api/window", [this](const httplib::Request& req, httplib::Response& res) {
    const auto body = nlohmann::json::parse(req.body, nullptr, false);
    // A missing or non-string field becomes "": an empty op is rejected as unknown, and an empty
    // edge counts as no edge.
    const auto text = [&](const char* key) {
      return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>()
                                                                             : std::string();
    };
    res.set_header("Cache-Control", "no-store");
    res.set_content(run_window_message(window_, text("op"), text("edge")), kJson);
  });

  server_->Get("/api/events", [this](const httplib::Request& req, httplib::Response& res) {
    std::uint64_t after = 0;
    try {
      // A missing "after" means 0; "abc" throws and gets 400, while "12abc" reads as 12.
      after = std::stoull(req.get_param_value("after").empty() ? "0" : req.get_param_value("after"));
    } catch (...) {
      res.status = 400;
      return;
    }
    res.set_header("Cache-Control", "no-store");
    // Holds this worker for up to event_wait when no newer event exists.
    res.set_content(EventLog::to_json(log_->wait_after(after, options_.event_wait)), kJson);
  });

  server_->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    if (req.has_param("token")) {
      // Trade the token in the address for a cookie, and drop it from the address bar.
      res.set_header("Set-Cookie", rules_.cookie_name() + "=" + rules_.token + "; Path=/; HttpOnly; SameSite=Strict");
      res.set_redirect("/", 303);
      return;
    }
    const auto key = asset_key_for(req.path);
    // A path with no asset key, or a key with no asset, gets 404.
    const auto asset = key ? assets_.find(*key) : std::nullopt;
    if (!asset) {
      res.status = 404;
      res.set_content("Not found", "text/plain; charset=utf-8");
      return;
    }
    // Only documents carry the content security policy, whose variant depends on
    // build_dev_server().
    if (asset->is_document) res.set_header("Content-Security-Policy", content_security_policy(build_dev_server()));
    std::string type(asset->mime_type);
    // Only text types get the charset; binary types go out as they are.
    if (type.starts_with("text/")) type += "; charset=utf-8";
    res.set_content(std::string(asset->bytes), type);
  });
}

}  // namespace brimvale::shell
