/*
 * Drives the http_request command through invoke against a local test server and checks host
 * roles, URL, method and header validation, API key handling, request and response body encoding,
 * status reporting, retries, time-outs, the response size cap and redirects. Targets under /_echo
 * make the server answer with the request it saw as JSON, so method, headers and body are checked
 * as received. The /_body, /_bytes, /_redirect and /_hops paths shape the reply from query
 * parameters. Retry waits are compared exactly against the sleeps recorded by clock_.
 */
#include "core/stand_in_server.h"
#include "net/host_policy.h"
#include "util/base64.h"
#include "util/strings.h"

#include <gtest/gtest.h>
#include <fstream>

#include <cctype>
#include <chrono>
#include <cstdlib>

namespace brimvale::test {
namespace {

using nlohmann::json;

// Keeps the RFC 3986 unreserved characters and writes every other byte as %XX in upper-case hex,
// so base64 text and content types survive inside a query string. For example, '+' (0x2B) becomes
// %2B. Reading bytes as unsigned char keeps values of 0x80 and above from shifting as negatives.
std::string percent_encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

TEST(AllowedHosts, FollowsEachRoleRule) {
  const http::AllowedHosts hosts(HostRoles{"brimvale.app", "github.com", "api.github.com", "codeload.github.com",
                                           "githubusercontent.com", "www.curseforge.com", "api.curseforge.com",
                                           "forgecdn.net", "cursecdn.com"});
  // The page's routing test reads the same table, so the two cannot drift apart.
  std::ifstream file(std::string(BRIMVALE_TEST_FIXTURES) + "/routed-hosts.json");
  const auto table = nlohmann::json::parse(file);
  std::vector<std::pair<std::string, bool>> cases;
  for (const auto& row : table.at("cases")) cases.emplace_back(row.at(0).get<std::string>(), row.at(1).get<bool>());
  // Guards against a missing or empty fixture, which would otherwise pass with no checks.
  ASSERT_FALSE(cases.empty());
  for (const auto& [host, allowed] : cases) EXPECT_EQ(hosts.allows(host), allowed) << host;
  // Host matching ignores case and a trailing dot. github.com is allowed but is not a web-service
  // host.
  EXPECT_TRUE(hosts.is_web_service("api.Brimvale.app."));
  EXPECT_FALSE(hosts.is_web_service("github.com"));
}

class HttpRequestTest : public StandInTest {
protected:
  json ok(const Reply& reply) {
    // Fails the test on an error reply but still parses it, so the caller's later expectations
    // report too.
    EXPECT_TRUE(reply.ok()) << reply.to_json_text();
    return json::parse(reply.to_json_text());
  }
  // The stand-in's echo of a request, decoded from the command's result.
  json echo(const json& args) {
    json result = ok(invoke("http_request", args));
    EXPECT_EQ(result["status"], 200);
    return json::parse(result["body"].get<std::string>());
  }

  // The waits between attempts, in milliseconds.
  std::vector<long long> waits() const { return clock_.sleeps_ms(); }
};

TEST_F(HttpRequestTest, RefusedRequestsSendNothing) {
  const std::string parse = "Only http and https URLs are allowed.";
  const std::string https_only = "Only HTTPS URLs can be requested from the native layer.";
  struct Case {
    json args;
    std::string code, message;
  };
  const std::vector<Case> cases = {
      {{{"url", "ftp://web.brimvale.localhost/x"}}, "INVALID_URL", https_only},
      {{{"url", server().http_url("web.brimvale.localhost", "/_echo")}}, "INVALID_URL", https_only},
      {{{"url", "file:///etc/passwd"}}, "INVALID_URL", https_only},
      {{{"url", "not a url"}}, "INVALID_URL", parse},
      {{{"url", "https://"}}, "INVALID_URL", parse},
      {{{"url", url("evilgithub.localhost", "/_echo")}}, "INVALID_URL", "Host is not allowed: evilgithub.localhost"},
      {{{"url", url("127.0.0.1", "/_echo")}}, "INVALID_URL", "Host is not allowed: 127.0.0.1"},
      {{{"url", url("[::1]", "/_echo")}}, "INVALID_URL", "Host is not allowed: [::1]"},
      {{{"url", url("githubusercontent.localhost", "/_echo")}},
       "INVALID_URL",
       "Host is not allowed: githubusercontent.localhost"},
      {{{"url", url("files.curseforge.localhost", "/_echo")}},
       "INVALID_URL",
       "Host is not allowed: files.curseforge.localhost"},
      {{{"url", url("web.brimvale.localhost", "/_echo")}, {"method", "OPTIONS"}},
       "INVALID_METHOD",
       "HTTP method is not allowed."},
      {{{"url", url("web.brimvale.localhost", "/_echo")}, {"method", "TRACE"}},
       "INVALID_METHOD",
       "HTTP method is not allowed."},
      {{{"url", url("web.brimvale.localhost", "/_echo")}, {"method", "  "}},
       "INVALID_METHOD",
       "HTTP method is not allowed."},
      {{{"url", url("web.brimvale.localhost", "/_echo")},
        {"method", "POST"},
        {"body", "@@not base64"},
        {"bodyEncoding", "base64"}},
       "IO_ERROR",
       "Invalid request body: Invalid symbol 64, offset 0."},
  };
  for (const auto& c : cases) {
    const json error = error_of(invoke("http_request", c.args));
    EXPECT_EQ(error["code"], c.code) << c.args.dump();
    EXPECT_EQ(error["message"], c.message) << c.args.dump();
  }
  // Every refusal happens before any connection, so the server saw nothing.
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(HttpRequestTest, HostAndMethodAreNormalisedBeforeUse) {
  // The URL's host case and surrounding whitespace are normalised, and the method is trimmed and
  // upper-cased, so " post " is sent as POST. Subdomains of allowed hosts pass.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {url("WEB.Brimvale.LOCALHOST", "/_echo"), " post "},  // trailing dots: see AllowedHosts
      {"  " + url("cdn.web.brimvale.localhost", "/_echo") + "\n", "delete"},
      {url("media.forgecdn.localhost", "/_echo"), "Patch"},
  };
  for (const auto& [target, method] : cases) {
    const json seen = echo({{"url", target}, {"method", method}, {"body", "x"}});
    EXPECT_EQ(seen["method"], util::ascii_upper(util::trim(method))) << target;
  }
}

TEST_F(HttpRequestTest, CallerHeadersAreFiltered) {
  const json seen = echo({{"url", url("api.github.localhost", "/_echo")},
                          {"method", "POST"},
                          {"body", "{}"},
                          {"headers",
                           {{"Cookie", "session=1"},
                            {"Host", "elsewhere.localhost"},
                            {"Content-Length", "999"},
                            {"Origin", "https://evil"},
                            {"X-Empty", ""},
                            {"X-Fine", "yes"},
                            {"X-Break", "a\r\nInjected: 1"},
                            {"Bad Name", "v"},
                            {"Accept", "application/json"}}}});
  // Cookie and Origin are dropped, as are empty values and values holding CR or LF, so no Injected
  // header can appear. Host and Content-Length are replaced by the real ones: "{}" is 2 bytes, and
  // the Host header carries the server port.
  const json& h = seen["headers"];
  EXPECT_FALSE(h.contains("cookie"));
  EXPECT_FALSE(h.contains("origin"));
  EXPECT_FALSE(h.contains("x-empty"));
  EXPECT_FALSE(h.contains("x-break"));
  EXPECT_FALSE(h.contains("injected"));
  EXPECT_FALSE(h.contains("content-type")) << "the core adds no Content-Type";
  EXPECT_EQ(h["host"], "api.github.localhost:" + std::to_string(server().port()));
  EXPECT_EQ(h["content-length"], "2");
  EXPECT_EQ(h["x-fine"], "yes");
  EXPECT_EQ(h["accept"], "application/json");
  EXPECT_EQ(h["user-agent"], "Brimvale/2.0.4");

  const json plain = echo({{"url", url("api.github.localhost", "/_echo")}});
  EXPECT_EQ(plain["headers"]["accept"], "*/*");
}

TEST_F(HttpRequestTest, WebServiceRequestsCarryTheApiKey) {
  const std::string configured = server().config()["apiKeys"]["wp"];
  const std::string web = url("web.brimvale.localhost", "/_echo");
  // The configured key goes to the web-service host and its subdomains, a caller-supplied
  // X-Api-Key wins, and GitHub hosts get none.
  EXPECT_EQ(echo({{"url", web}})["headers"]["x-api-key"], configured);
  EXPECT_EQ(echo({{"url", url("news.web.brimvale.localhost", "/_echo")}})["headers"]["x-api-key"], configured);
  EXPECT_EQ(echo({{"url", web}, {"headers", {{"X-Api-Key", "mine"}}}})["headers"]["x-api-key"], "mine");
  EXPECT_FALSE(echo({{"url", url("api.github.localhost", "/_echo")}})["headers"].contains("x-api-key"));

  // Read at each request: a key set while the program runs is used at once; blanks fall back.
  ::setenv("BRIMVALE_WP_API_KEY", "  from-environment  ", 1);
  // The environment value is trimmed before use.
  EXPECT_EQ(echo({{"url", web}})["headers"]["x-api-key"], "from-environment");
  ::setenv("BRIMVALE_WP_API_KEY", "   ", 1);
  EXPECT_EQ(echo({{"url", web}})["headers"]["x-api-key"], configured);
  ::unsetenv("BRIMVALE_WP_API_KEY");
}

TEST_F(HttpRequestTest, BodiesAreSentAsGiven) {
  const std::string target = url("web.brimvale.localhost", "/_echo");
  // GET drops any body. Other methods send the text verbatim, spaces included. A base64 body is
  // decoded after surrounding whitespace is trimmed. The echo reports the body as base64, so
  // binary bytes compare exactly.
  EXPECT_EQ(echo({{"url", target}, {"body", "ignored"}})["bodyLength"], 0) << "GET sends no body";
  EXPECT_EQ(echo({{"url", target}, {"method", "PUT"}, {"body", " a b "}})["body"], util::base64_encode(" a b "));
  const std::string bytes("\x00\xff\x10PK", 5);
  EXPECT_EQ(echo({{"url", target},
                  {"method", "POST"},
                  {"body", "  " + util::base64_encode(bytes) + "\n"},
                  {"bodyEncoding", "base64"}})["body"],
            util::base64_encode(bytes));
}

TEST_F(HttpRequestTest, ResponseBodyIsTextOrBase64ByContentType) {
  struct Case {
    std::string bytes, type;
    bool text;
  };
  // The second case is declared text/html yet is expected back as base64, so a text type alone
  // does not make a body text. +json and form-urlencoded types count as text, while image/png and
  // a missing type do not.
  const std::vector<Case> cases = {
      {"<p>héllo</p>", "text/html; charset=utf-8", true},
      {std::string("<p>\xff\xfe</p>"), "text/html", false},
      {"{\"a\":1}", "application/vnd.api+json", true},
      {"a=1&b=2", "application/x-www-form-urlencoded", true},
      {"plain", "image/png", false},
      {"plain", "", false},
  };
  for (const auto& c : cases) {
    std::string query = "/_body?b64=" + percent_encode(util::base64_encode(c.bytes));
    if (!c.type.empty()) query += "&type=" + percent_encode(c.type);
    const json result = ok(invoke("http_request", {{"url", url("web.brimvale.localhost", query)}}));
    EXPECT_EQ(result["encoding"], c.text ? "utf8" : "base64") << c.type;
    EXPECT_EQ(result["body"], c.text ? c.bytes : util::base64_encode(c.bytes)) << c.type;
  }
}

TEST_F(HttpRequestTest, StatusAndHeadersAreReportedAsReceived) {
  // "caf%C3%A9" arrives as bytes outside visible ASCII; a repeated header keeps its last value.
  const json teapot = ok(
      invoke("http_request", {{"url", url("web.brimvale.localhost",
                                          "/_body?status=418&h.x-odd=caf%C3%A9&h.x-dup=1&h.x-dup=2&h.x-tab=a%09b")}}));
  // The status text comes from the known code. 599 has none, so its text is empty. A header value
  // with bytes outside visible ASCII becomes empty, a tab is kept, and the last of a repeated
  // header wins.
  EXPECT_EQ(teapot["status"], 418);
  EXPECT_EQ(teapot["statusText"], "I'm a teapot");
  EXPECT_EQ(teapot["headers"]["x-odd"], "");
  EXPECT_EQ(teapot["headers"]["x-dup"], "2");
  EXPECT_EQ(teapot["headers"]["x-tab"], "a\tb");

  const json unknown = ok(invoke("http_request", {{"url", url("web.brimvale.localhost", "/_body?status=599")}}));
  EXPECT_EQ(unknown["status"], 599);
  EXPECT_EQ(unknown["statusText"], "");

  // A failure status is an answer, never retried.
  const json busy = ok(invoke("http_request", {{"url", url("web.brimvale.localhost", "/_echo?_status=503")}}));
  EXPECT_EQ(busy["status"], 503);
  EXPECT_EQ(busy["statusText"], "Service Unavailable");
  // Three requests for three calls means the 503 caused no retry.
  EXPECT_EQ(server().requests().size(), 3u);
  EXPECT_TRUE(waits().empty());
}

TEST_F(HttpRequestTest, RetriesOnlyIdempotentMethodsOnTransportFailures) {
  const std::string echo_url = url("web.brimvale.localhost", "/_echo");
  const std::string closed_port = "https://web.brimvale.localhost:1/_echo";
  struct Case {
    std::string name, method, target;
    int resets;  // connections the server breaks before answering
    bool succeeds;
    std::vector<long long> waits;
  };
  // GET and HEAD get up to three attempts, waiting 250 ms and then 500 ms. POST and DELETE get
  // exactly one attempt, even when the connection is refused outright, as on port 1.
  const std::vector<Case> cases = {
      {"GET recovers on the third attempt", "GET", echo_url, 2, true, {250, 500}},
      {"HEAD recovers on the second attempt", "HEAD", echo_url, 1, true, {250}},
      {"GET gives up after three attempts", "GET", echo_url, 3, false, {250, 500}},
      {"POST is tried once", "POST", echo_url, 1, false, {}},
      {"GET cannot connect", "GET", closed_port, 0, false, {250, 500}},
      {"DELETE cannot connect", "DELETE", closed_port, 0, false, {}},
  };
  for (const auto& c : cases) {
    // Clears queued faults, recorded requests and sleeps so each case starts fresh.
    server().reset();
    clock_.clear_sleeps();
    if (c.resets > 0)
      server().queue_fault({{"match", {{"path", "/_echo"}}}, {"fault", {{"reset", true}}}, {"times", c.resets}});
    const Reply reply = invoke("http_request", {{"url", c.target}, {"method", c.method}});
    EXPECT_EQ(reply.ok(), c.succeeds) << c.name << ": " << reply.to_json_text();
    if (!c.succeeds) {
      EXPECT_EQ(error_of(reply)["code"], "IO_ERROR") << c.name;
    }
    EXPECT_EQ(waits(), c.waits) << c.name;
  }
}

TEST_F(HttpRequestTest, BodyBrokenOffMidwayIsNotRetried) {
  const Reply reply = invoke("http_request", {{"url", url("web.brimvale.localhost", "/_bytes/200000?_truncate=1000")}});
  const json error = error_of(reply);
  EXPECT_EQ(error["code"], "IO_ERROR");
  // A body cut off after the headers arrived fails with a "remaining" message after a single
  // request, even for GET.
  EXPECT_NE(error["message"].get<std::string>().find("remaining"), std::string::npos) << error.dump();
  EXPECT_EQ(server().requests().size(), 1u);
}

TEST_F(HttpRequestTest, TimeOutIsClampedToOneSecondAtLeast) {
  // 0 means one second: a 300 ms answer arrives, a 1500 ms one does not.
  EXPECT_TRUE(
      invoke("http_request", {{"url", url("web.brimvale.localhost", "/_echo?_delay=300")}, {"timeoutMs", 0u}}).ok());
  // A timeoutMs of 0 is raised to 1000 ms. POST keeps the slow call to one attempt under the retry
  // rules above.
  const json error = error_of(
      invoke("http_request",
             {{"url", url("web.brimvale.localhost", "/_echo?_delay=1500")}, {"method", "POST"}, {"timeoutMs", 0u}}));
  EXPECT_EQ(error["code"], "IO_ERROR");
  EXPECT_NE(error["message"].get<std::string>().find("Timeout"), std::string::npos) << error.dump();
}

TEST_F(HttpRequestTest, BodiesAreCappedAt64MiB) {
  // 67108864 is 64 × 1024 × 1024, the largest accepted body; one byte more is refused.
  const std::string exact = std::to_string(67108864);
  const std::string over = std::to_string(67108865);
  const json fits =
      ok(invoke("http_request", {{"url", url("web.brimvale.localhost", "/_bytes/" + exact + "?type=text/plain")}}));
  EXPECT_EQ(fits["body"].get_ref<const std::string&>().size(), 67108864u);
  EXPECT_EQ(fits["encoding"], "utf8");

  // The cap holds whether the size is announced up front or only found while reading chunks, and
  // hitting it is not retried.
  for (const std::string query : {"?type=text/plain", "?type=text/plain&_chunked=1"}) {
    server().reset();
    const json error =
        error_of(invoke("http_request", {{"url", url("web.brimvale.localhost", "/_bytes/" + over + query)}}));
    EXPECT_EQ(error["message"], "Response is larger than 64MB.") << query;
    EXPECT_EQ(server().requests().size(), 1u) << "no further attempt";
  }
}

TEST_F(HttpRequestTest, RedirectsAreFollowedOnlyWithinThePolicy) {
  // Builds a /_redirect address whose target is percent-encoded so its own query and slashes stay
  // inside the "to" parameter.
  auto redirect_to = [&](const std::string& target, int status = 302) {
    return url("web.brimvale.localhost",
               "/_redirect?status=" + std::to_string(status) + "&to=" + percent_encode(target));
  };

  // Same site: followed, the key stays. Another allowed site: followed, the key stays behind.
  EXPECT_TRUE(echo({{"url", redirect_to("/_echo")}})["headers"].contains("x-api-key"));
  // Following a redirect to another allowed host leaves the API key behind.
  const json moved = echo({{"url", redirect_to(url("api.github.localhost", "/_echo"))}});
  EXPECT_EQ(moved["host"], "api.github.localhost");
  EXPECT_FALSE(moved["headers"].contains("x-api-key"));

  // A POST answered with 303 continues as a GET without its body; 307 keeps both.
  const json see_other = echo({{"url", redirect_to("/_echo", 303)}, {"method", "POST"}, {"body", "data"}});
  EXPECT_EQ(see_other["method"], "GET");
  EXPECT_EQ(see_other["bodyLength"], 0);
  const json temporary = echo({{"url", redirect_to("/_echo", 307)}, {"method", "POST"}, {"body", "data"}});
  EXPECT_EQ(temporary["method"], "POST");
  EXPECT_EQ(temporary["bodyLength"], 4);

  // Hosts and schemes the page could not reach directly are not reached by a redirect either.
  for (const auto& [target, reason] : std::vector<std::pair<std::string, std::string>>{
           {url("elsewhere.localhost", "/_echo"), "Host is not allowed: elsewhere.localhost"},
           {url("127.0.0.1", "/_echo"), "Host is not allowed: 127.0.0.1"},
           {server().http_url("web.brimvale.localhost", "/_echo"), "Only HTTPS URLs"}}) {
    const json error = error_of(invoke("http_request", {{"url", redirect_to(target)}}));
    EXPECT_EQ(error["code"], "IO_ERROR");
    EXPECT_NE(error["message"].get<std::string>().find(reason), std::string::npos) << error.dump();
  }
  // The disallowed host was never contacted.
  EXPECT_TRUE(server().requests("elsewhere").empty());

  // Ten redirects in a row are followed, the eleventh is not.
  EXPECT_EQ(ok(invoke("http_request", {{"url", url("web.brimvale.localhost", "/_hops/10")}}))["body"], "arrived");
  EXPECT_EQ(error_of(invoke("http_request", {{"url", url("web.brimvale.localhost", "/_hops/11")}}))["code"],
            "IO_ERROR");
}

TEST_F(HttpRequestTest, HeadersArgumentMustMapNamesToStrings) {
  const Reply reply =
      invoke("http_request", {{"url", url("web.brimvale.localhost", "/_echo")}, {"headers", {{"X-A", 5}}}});
  // A non-string header value is refused as malformed arguments (Kind::Rejected) rather than as a
  // command error, and the text names the `headers` argument.
  EXPECT_EQ(reply.kind, Reply::Kind::Rejected);
  EXPECT_NE(reply.text.find("`headers`"), std::string::npos) << reply.text;
}

}  // namespace
}  // namespace brimvale::test
