#include "shell/serve/serve_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

namespace brimvale::shell {
namespace {

using nlohmann::json;

class MapAssets : public AssetSource {
public:
  std::optional<Asset> find(std::string_view key) const override {
    auto it = files.find(std::string(key));
    if (it == files.end()) return std::nullopt;
    const auto mime = mime_type_for(key);
    const auto gz = gzip.find(it->first);
    const auto br = brotli.find(it->first);
    return Asset{it->second, mime, mime == "text/html", gz == gzip.end() ? "" : std::string_view(gz->second),
                 br == brotli.end() ? "" : std::string_view(br->second)};
  }
  std::map<std::string, std::string> files{{"index.html", "<!doctype html><title>t</title>"},
                                           {"assets/app.js", "console.log(1)"}};
  // Stand-ins for the build's compressed variants: the server only chooses, never compresses.
  std::map<std::string, std::string> gzip{{"assets/app.js", "GZIP-BYTES"}};
  std::map<std::string, std::string> brotli{{"assets/app.js", "BROTLI-BYTES"}};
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

  explicit ServeHarness(ServeServer::Options options = {}) {
    table.add({"probe", Mode::Sync, {arg("word", ArgType::String)}, [this](const Args& a) {
                 ++runs;
                 return nlohmann::ordered_json{{"echo", a.str("word")}};
               }});
    dispatcher = std::make_unique<Dispatcher>(table);
    options.token = kToken;
    options.event_wait = std::chrono::milliseconds(50);
    server = std::make_unique<ServeServer>(*dispatcher, events, assets, options);
    server->bind(0);
    server->start();
  }
  ~ServeHarness() { server->stop(); }

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(server->port()); }
  std::string cookie() const { return "brimvale-token-" + std::to_string(server->port()) + "=" + kToken; }
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", server->port());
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
  EXPECT_EQ(random_token().size(), 64u);
  EXPECT_NE(random_token(), random_token());
}

TEST(ServeServer, RefusesRequestsWithoutTheTokenOrFromForeignPlacesAndRunsNothing) {
  ServeHarness h;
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
  EXPECT_EQ(first->status, 303);
  EXPECT_EQ(first->get_header_value("Location"), "/");
  EXPECT_EQ(first->get_header_value("Set-Cookie"), h.cookie() + "; Path=/; HttpOnly; SameSite=Strict");

  auto page = h.client().Get("/", {{"Cookie", h.cookie()}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  const std::string csp = page->get_header_value("Content-Security-Policy");
  EXPECT_NE(csp.find("script-src 'self';"), std::string::npos) << csp;
  EXPECT_EQ(csp.find("unsafe-eval"), std::string::npos) << csp;

  auto script = h.client().Get("/assets/app.js", {{"Cookie", h.cookie()}});
  ASSERT_TRUE(script);
  EXPECT_EQ(script->body, "console.log(1)");
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(script->get_header_value("Content-Security-Policy"), "");

  for (const char* missing : {"/nothing.js", "/assets/../index.html", "/%2e%2e/index.html", "/assets/"}) {
    auto res = h.client().Get(missing, {{"Cookie", h.cookie()}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << missing;
  }
}

TEST(ServeServer, CarriesInvocationsAndWindowOperations) {
  ServeHarness h;
  auto res = h.invoke({{"Cookie", h.cookie()}, {"Origin", h.origin()}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, R"({"result":{"echo":"hi"}})");
  EXPECT_EQ(h.runs.load(), 1);

  auto rejected = h.client().Post("/api/invoke", {{"X-Brimvale-Token", kToken}}, R"({"name":"probe","args":{}})",
                                  "application/json");
  ASSERT_TRUE(rejected);
  EXPECT_EQ(rejected->body,
            R"({"rejected":"invalid args `word` for command `probe`: command probe missing required key word"})");
  auto unreadable = h.client().Post("/api/invoke", {{"X-Brimvale-Token", kToken}}, "[1]", "application/json");
  ASSERT_TRUE(unreadable);
  EXPECT_EQ(unreadable->status, 400);

  auto window =
      h.client().Post("/api/window", {{"X-Brimvale-Token", kToken}}, R"({"op":"isMaximized"})", "application/json");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->body, R"({"result":false})");
}

TEST(ServeServer, AnswersAssetsWithTheVariantAcceptEncodingAsksFor) {
  ServeHarness h;
  struct Case {
    const char* path;
    const char* accept;
    const char* encoding;
    const char* body;
  };
  const Case cases[] = {
      {"/assets/app.js", "", "", "console.log(1)"},
      {"/assets/app.js", "gzip, deflate, br", "br", "BROTLI-BYTES"},
      {"/assets/app.js", "gzip, deflate", "gzip", "GZIP-BYTES"},
      {"/assets/app.js", "br;q=0, gzip;q=0", "", "console.log(1)"},
      {"/index.html", "gzip, br", "", "<!doctype html><title>t</title>"},  // no variant: as it is
  };
  auto client = h.client();
  client.set_decompress(false);
  for (const auto& c : cases) {
    httplib::Headers headers{{"Cookie", h.cookie()}};
    if (*c.accept) headers.emplace("Accept-Encoding", c.accept);
    auto res = client.Get(c.path, headers);
    ASSERT_TRUE(res) << c.accept;
    EXPECT_EQ(res->status, 200) << c.accept;
    EXPECT_EQ(res->get_header_value("Content-Encoding"), c.encoding) << c.path << " " << c.accept;
    EXPECT_EQ(res->body, c.body) << c.path << " " << c.accept;
    EXPECT_EQ(res->get_header_value("Vary"), std::string(c.path) == "/index.html" ? "" : "Accept-Encoding");
  }
}

TEST(ServeServer, CommandRepliesAreNeverCompressed) {
  ServeHarness h;
  auto client = h.client();
  client.set_decompress(false);
  auto res = client.Post("/api/invoke", {{"Cookie", h.cookie()}, {"Accept-Encoding", "br, gzip"}},
                         R"({"name":"probe","args":{"word":"hi"}})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Content-Encoding"), "");
  EXPECT_EQ(res->body, R"({"result":{"echo":"hi"}})");
}

TEST(ServeServer, KeepsOneConnectionOpenForManyCalls) {
  ServeHarness h;
  auto client = h.client();
  client.set_keep_alive(true);
  for (int i = 0; i < 50; ++i) {
    auto res = client.Post("/api/invoke", {{"Cookie", h.cookie()}}, R"({"name":"probe","args":{"word":"hi"}})",
                           "application/json");
    ASSERT_TRUE(res) << i;
    // The server says "close" on the last request it allows on a connection.
    EXPECT_NE(res->get_header_value("Connection"), "close") << i;
  }
  EXPECT_EQ(h.runs.load(), 50);
}

TEST(ServeServer, EventsWaitForThePageAndArriveInOrder) {
  ServeHarness h;
  h.events.emit("update-checking", nullptr);
  h.events.emit("update-progress", {{"percent", 5}});
  auto poll = [&](const std::string& after) {
    auto res = h.client().Get("/api/events?after=" + after, {{"Cookie", h.cookie()}});
    EXPECT_TRUE(res);
    return res ? json::parse(res->body) : json();
  };
  EXPECT_EQ(poll("0"), json::parse(R"({"next":2,"events":[{"name":"update-checking","payload":null},
                                      {"name":"update-progress","payload":{"percent":5}}]})"));
  EXPECT_EQ(poll("1"), json::parse(R"({"next":2,"events":[{"name":"update-progress","payload":{"percent":5}}]})"));
  EXPECT_EQ(poll("2"), json::parse(R"({"next":2,"events":[]})"));   // nothing new within the wait
  EXPECT_EQ(poll("99"), json::parse(R"({"next":2,"events":[]})"));  // a page of an earlier run starts over
}

// A raw connection, for the requests and the behaviour httplib's client cannot produce.
class RawConnection {
public:
  explicit RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  void send(const std::string& bytes) { (void)::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Everything the server sends until it closes, or nothing when it stays open past `wait`.
  std::optional<std::string> read_until_closed(std::chrono::milliseconds wait) {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return out;
      out.append(buf, static_cast<size_t>(n));
    }
  }

private:
  int fd_ = -1;
  bool connected_ = false;
};

std::string head(const ServeHarness& h, const std::string& extra, std::size_t length) {
  return "POST /api/invoke HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(h.server->port()) +
         "\r\nX-Brimvale-Token: " + kToken + "\r\nConnection: close\r\n" + extra +
         "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

TEST(ServeServer, OtherLocalProcessesCannotStarveThePage) {
  ServeServer::Options options;
  options.header_timeout = std::chrono::milliseconds(800);
  ServeHarness h(options);
  // 200 connections that say nothing and 200 that never finish their head.
  std::vector<std::unique_ptr<RawConnection>> idle, slow;
  for (int i = 0; i < 200; ++i) {
    idle.push_back(std::make_unique<RawConnection>(h.server->port()));
    slow.push_back(std::make_unique<RawConnection>(h.server->port()));
    slow.back()->send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ");
  }
  const auto started = std::chrono::steady_clock::now();
  auto res = h.invoke({{"X-Brimvale-Token", kToken}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));

  // A connection without the token that sends its head a byte at a time is cut off at the
  // header time-out, however steadily it trickles.
  RawConnection trickle(h.server->port());
  std::atomic<bool> closed{false};
  std::thread writer([&] {
    for (int i = 0; i < 60 && !closed; ++i) {
      trickle.send("x");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  trickle.send("GET / HTTP/1.1\r\nX-Slow: ");
  EXPECT_TRUE(trickle.read_until_closed(std::chrono::milliseconds(2500)).has_value());
  closed = true;
  writer.join();
  EXPECT_TRUE(idle.back()->read_until_closed(std::chrono::milliseconds(2500)).has_value());
}

TEST(ServeServer, BodiesPastTheLimitAndOfUnknownLengthAreRefusedUnread) {
  ServeServer::Options options;
  options.max_body_bytes = 1 << 20;
  ServeHarness h(options);
  RawConnection large(h.server->port());
  large.send(head(h, "", 200u << 20));  // says 200 MB, sends none of it
  const auto answer = large.read_until_closed(std::chrono::milliseconds(3000));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->rfind("HTTP/1.1 413", 0), 0u) << *answer;

  RawConnection chunked(h.server->port());
  chunked.send("POST /api/invoke HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(h.server->port()) +
               "\r\nX-Brimvale-Token: " + kToken + "\r\nTransfer-Encoding: chunked\r\n\r\n");
  const auto refused = chunked.read_until_closed(std::chrono::milliseconds(3000));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->rfind("HTTP/1.1 411", 0), 0u) << *refused;
  EXPECT_EQ(h.runs.load(), 0);
}

TEST(ServeServer, AnEmptyOriginIsAForeignOrigin) {
  ServeHarness h;
  const std::string body = R"({"name":"probe","args":{"word":"hi"}})";
  for (const std::string origin : {"Origin:\r\n", "Origin: \r\n", "origin:  \t\r\n"}) {
    RawConnection c(h.server->port());
    c.send(head(h, origin, body.size()) + body);
    const auto answer = c.read_until_closed(std::chrono::milliseconds(3000));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->rfind("HTTP/1.1 403", 0), 0u) << *answer;
  }
  EXPECT_EQ(h.runs.load(), 0);
}

TEST(ServeServer, DeepBodiesAreRefusedAndTheServerStays) {
  ServeHarness h;
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  auto refused = h.client().Post("/api/invoke", {{"X-Brimvale-Token", kToken}},
                                 R"({"name":"probe","args":{"word":)" + deep + "}}", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  auto res = h.invoke({{"X-Brimvale-Token", kToken}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(h.runs.load(), 1);
}

TEST(ServeServer, APortInUseIsReportedNotShared) {
  ServeHarness first;
  CommandTable table;
  Dispatcher dispatcher(table);
  EventHub events;
  MapAssets assets;
  ServeServer second(dispatcher, events, assets, {});
  try {
    second.bind(first.server->port());
    FAIL() << "a second server listens on the same port";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("already in use"), std::string::npos) << e.what();
  }
  auto res = first.invoke({{"X-Brimvale-Token", kToken}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST(EventLog, KeepsTheNewestEventsWhenThePageFallsBehind) {
  EventLog log(2);
  log.deliver("a", "1");
  log.deliver("b", "2");
  log.deliver("c", "3");
  const auto batch = log.wait_after(0, std::chrono::milliseconds(0));
  EXPECT_EQ(EventLog::to_json(batch), R"({"next":3,"events":[{"name":"b","payload":2},{"name":"c","payload":3}]})");
}

}  // namespace
}  // namespace brimvale::shell
