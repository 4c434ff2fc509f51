/*
 * Starts a real ServeServer on a loopback port with one counting command and checks how it guards
 * and serves HTTP requests. ServeHarness builds the command table, dispatcher, event hub and
 * in-memory assets, binds to port 0, starts the server and stops it when destroyed. A request
 * proves its right with the token, either in an X-Brimvale-Token header or in a cookie named after
 * the port. The page first gets that cookie by trading the address token at "/". Counting runs
 * lets the refusal test show that no refused request reached the command.
 */
#include "shell/serve/serve_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <map>

namespace brimvale::shell {
namespace {

using nlohmann::json;

class MapAssets : public AssetSource {
public:
  // Serves from the map, taking the MIME type from the key. The last value is true only for HTML,
  // and the page gets a Content-Security-Policy while the script does not.
  std::optional<Asset> find(std::string_view key) const override {
    auto it = files.find(std::string(key));
    if (it == files.end()) return std::nullopt;
    const auto mime = mime_type_for(key);
    return Asset{it->second, mime, mime == "text/html"};
  }
  std::map<std::string, std::string> files{{"index.html", "<!doctype html><title>t</title>"},
                                           {"assets/app.js", "console.log(1)"}};
};

constexpr const char* kToken = "0123456789abcdef";

// A server with one command that counts its runs, so a test can tell that nothing ran.
struct ServeHarness {
  std::atomic<int> runs{0};
  CommandTable table;
  std::unique_ptr<Dispatcher> dispatcher;
  EventHub events;
  MapAssets assets;
  std::unique_ptr<ServeServer> server;

  ServeHarness() {
    table.add({"probe", Mode::Sync, {arg("word", ArgType::String)}, [this](const Args& a) {
                 ++runs;
                 return nlohmann::ordered_json{{"echo", a.str("word")}};
               }});
    dispatcher = std::make_unique<Dispatcher>(table);
    ServeServer::Options options;
    options.token = kToken;
    // A short event wait keeps a poll with nothing new from holding the test for long.
    options.event_wait = std::chrono::milliseconds(50);
    server = std::make_unique<ServeServer>(*dispatcher, events, assets, options);
    // Port 0 lets the system pick a free port, and port() reports the one that was bound.
    server->bind(0);
    server->start();
  }
  ~ServeHarness() { server->stop(); }

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(server->port()); }
  // The cookie name carries the port, so a cookie from a server on another port does not match.
  std::string cookie() const { return "brimvale-token-" + std::to_string(server->port()) + "=" + kToken; }
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", server->port());
    // A ten-second read timeout makes a hung server fail the test instead of blocking it.
    c.set_read_timeout(10, 0);
    return c;
  }
  httplib::Result invoke(const httplib::Headers& headers) {
    return client().Post("/api/invoke", headers, R"({"name":"probe","args":{"word":"hi"}})", "application/json");
  }
};

TEST(ServeServer, PrintsOneLoopbackAddressWithTheToken) {
  ServeHarness h;
  EXPECT_EQ(h.server->url(), h.origin() + "/?token=" + kToken);
  // Tokens are 64 characters long, and two calls give different ones.
  EXPECT_EQ(random_token().size(), 64u);
  EXPECT_NE(random_token(), random_token());
}

TEST(ServeServer, RefusesRequestsWithoutTheTokenOrFromForeignPlacesAndRunsNothing) {
  ServeHarness h;
  // Each header set either lacks a valid token or pairs a valid one with an Origin or Host that is
  // not this server's own loopback address.
  const httplib::Headers refused[] = {
      {},                                                               // no token at all
      {{"Cookie", "brimvale-token-1=" + std::string(kToken)}},          // another server's cookie
      {{"X-Brimvale-Token", "0123456789abcdeF"}},                       // wrong token
      {{"X-Brimvale-Token", kToken}, {"Origin", "https://evil.test"}},  // foreign page
      {{"X-Brimvale-Token", kToken}, {"Origin", "null"}},               // sandboxed page
      {{"Cookie", h.cookie()}, {"Host", "evil.test:80"}},               // DNS rebinding
  };
  for (const auto& headers : refused) {
    auto res = h.invoke(headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
    EXPECT_EQ(res->body, "Forbidden");
  }
  // Without a token, even the page and the event stream are refused.
  auto page = h.client().Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 403);
  auto events = h.client().Get("/api/events?after=0");
  ASSERT_TRUE(events);
  EXPECT_EQ(events->status, 403);
  EXPECT_EQ(h.runs.load(), 0);
}

TEST(ServeServer, TradesTheAddressTokenForACookieAndServesTheInterface) {
  ServeHarness h;
  auto first = h.client().Get(std::string("/?token=") + kToken);
  ASSERT_TRUE(first);
  // The address token is exchanged for a cookie and a redirect to "/", so the token does not stay
  // in the address bar.
  EXPECT_EQ(first->status, 303);
  EXPECT_EQ(first->get_header_value("Location"), "/");
  EXPECT_EQ(first->get_header_value("Set-Cookie"), h.cookie() + "; Path=/; HttpOnly; SameSite=Strict");

  auto page = h.client().Get("/", {{"Cookie", h.cookie()}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  const std::string csp = page->get_header_value("Content-Security-Policy");
  EXPECT_NE(csp.find("script-src 'self';"), std::string::npos) << csp;
  // The page's policy allows scripts only from the server itself and forbids eval.
  EXPECT_EQ(csp.find("unsafe-eval"), std::string::npos) << csp;

  auto script = h.client().Get("/assets/app.js", {{"Cookie", h.cookie()}});
  ASSERT_TRUE(script);
  EXPECT_EQ(script->body, "console.log(1)");
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(script->get_header_value("Content-Security-Policy"), "");

  // Unknown files, paths climbing with "..", whether plain or percent-encoded, and a bare folder
  // path all give 404.
  for (const char* missing : {"/nothing.js", "/assets/../index.html", "/%2e%2e/index.html", "/assets/"}) {
    auto res = h.client().Get(missing, {{"Cookie", h.cookie()}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << missing;
  }
}

TEST(ServeServer, CarriesInvocationsAndWindowOperations) {
  ServeHarness h;
  // An Origin may be sent as long as it is this server's own.
  auto res = h.invoke({{"Cookie", h.cookie()}, {"Origin", h.origin()}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, R"({"result":{"echo":"hi"}})");
  EXPECT_EQ(h.runs.load(), 1);

  // Missing arguments come back as a rejected reply naming the key, not as an HTTP error.
  auto rejected = h.client().Post("/api/invoke", {{"X-Brimvale-Token", kToken}}, R"({"name":"probe","args":{}})",
                                  "application/json");
  ASSERT_TRUE(rejected);
  EXPECT_EQ(rejected->body,
            R"({"rejected":"invalid args `word` for command `probe`: command probe missing required key word"})");
  // A body that is JSON but not an object is a 400.
  auto unreadable = h.client().Post("/api/invoke", {{"X-Brimvale-Token", kToken}}, "[1]", "application/json");
  ASSERT_TRUE(unreadable);
  EXPECT_EQ(unreadable->status, 400);

  // Window operations have their own endpoint, and isMaximized answers false here.
  auto window =
      h.client().Post("/api/window", {{"X-Brimvale-Token", kToken}}, R"({"op":"isMaximized"})", "application/json");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->body, R"({"result":false})");
}

TEST(ServeServer, EventsWaitForThePageAndArriveInOrder) {
  ServeHarness h;
  h.events.emit("update-checking", nullptr);
  h.events.emit("update-progress", {{"percent", 5}});
  // Returns the parsed reply, or null JSON when the request failed after flagging that failure.
  auto poll = [&](const std::string& after) {
    auto res = h.client().Get("/api/events?after=" + after, {{"Cookie", h.cookie()}});
    EXPECT_TRUE(res);
    return res ? json::parse(res->body) : json();
  };
  // Polling after 0 returns both events with next set to 2, the value to pass as after on the
  // following poll.
  EXPECT_EQ(poll("0"), json::parse(R"({"next":2,"events":[{"name":"update-checking","payload":null},
                                      {"name":"update-progress","payload":{"percent":5}}]})"));
  EXPECT_EQ(poll("1"), json::parse(R"({"next":2,"events":[{"name":"update-progress","payload":{"percent":5}}]})"));
  EXPECT_EQ(poll("2"), json::parse(R"({"next":2,"events":[]})"));   // nothing new within the wait
  // An after value beyond the log's end returns no events and the current next, so the page
  // resumes from 2.
  EXPECT_EQ(poll("99"), json::parse(R"({"next":2,"events":[]})"));  // a page of an earlier run starts over
}

TEST(EventLog, KeepsTheNewestEventsWhenThePageFallsBehind) {
  // Keeps at most two events, so the third delivery drops the oldest.
  EventLog log(2);
  log.deliver("a", "1");
  log.deliver("b", "2");
  log.deliver("c", "3");
  const auto batch = log.wait_after(0, std::chrono::milliseconds(0));
  // next still counts all three deliveries, so a page that passed 0 gets b and c and continues
  // from 3.
  EXPECT_EQ(EventLog::to_json(batch), R"({"next":3,"events":[{"name":"b","payload":2},{"name":"c","payload":3}]})");
}

}  // namespace
}  // namespace brimvale::shell
