/*
 * Table-driven checks of decide, which sorts a URL plus navigation kind into allow,
 * open-in-browser or deny, and of url_origin. The local helper name turns a decision into text, so
 * a failing row prints readable values next to its URL and kind.
 */
#include "shell/nav_guard.h"

#include <gtest/gtest.h>

namespace brimvale::shell {
namespace {

// Converts the enum to text for EXPECT_STREQ; "?" is reached only for a value outside the three
// enumerators.
const char* name(NavDecision d) {
  switch (d) {
    case NavDecision::Allow: return "allow";
    case NavDecision::OpenExternal: return "open_external";
    case NavDecision::Deny: return "deny";
  }
  return "?";
}

TEST(NavGuard, DecidesEveryKindOfNavigation) {
  using K = NavKind;
  const struct {
    const char* url;
    NavKind kind;
    const char* expected;
  } cases[] = {
      // The app's own documents and the runtime's schemes stay in the window.
      {"brimvale://app/index.html", K::MainFrame, "allow"},
      {"BRIMVALE://app/index.html", K::MainFrame, "allow"},
      {"about:blank", K::MainFrame, "allow"},
      {"data:text/html,hi", K::MainFrame, "allow"},
      {"blob:brimvale://app/1234", K::MainFrame, "allow"},
      {"ipc://localhost/x", K::MainFrame, "allow"},
      {"asset://localhost/x", K::MainFrame, "allow"},
      // Loopback and *.localhost (development server, own origins) stay.
      {"http://localhost:1420/", K::MainFrame, "allow"},
      {"http://127.0.0.1:8080/x", K::MainFrame, "allow"},
      {"https://ipc.localhost/", K::MainFrame, "allow"},
      {"http://asset.localhost/a.png", K::MainFrame, "allow"},
      {"http://tauri.localhost/", K::MainFrame, "allow"},
      {"http://user:pw@localhost/", K::MainFrame, "allow"},
      // Anything else on the web goes to the system browser.
      {"https://example.com/", K::MainFrame, "open_external"},
      {"HTTP://EXAMPLE.COM/", K::MainFrame, "open_external"},
      {"http://localhost.evil.test/", K::MainFrame, "open_external"},
      {"http://localhost@evil.test/", K::MainFrame, "open_external"},
      {"http://evil.test/?next=http://localhost/", K::MainFrame, "open_external"},
      {"http://127.0.0.1.evil.test/", K::MainFrame, "open_external"},
      {"https://localhost./", K::MainFrame, "open_external"},
      {"http://[::1]:8080/", K::MainFrame, "open_external"},
      // Other schemes are refused and never handed to the desktop.
      {"file:///etc/passwd", K::MainFrame, "deny"},
      {"javascript:alert(1)", K::MainFrame, "deny"},
      {"ftp://example.com/", K::MainFrame, "deny"},
      {"mailto:someone@example.com", K::MainFrame, "deny"},
      {"not a url", K::MainFrame, "deny"},
      {"", K::MainFrame, "deny"},
      // Embedded frames may show web content; other schemes follow the window's rules.
      {"https://ads.example.com/frame", K::SubFrame, "allow"},
      {"http://localhost:1420/", K::SubFrame, "allow"},
      {"about:blank", K::SubFrame, "allow"},
      {"file:///etc/passwd", K::SubFrame, "deny"},
      {"intent://scan/#Intent;end", K::SubFrame, "deny"},
      // New windows: never created; the web goes to the system browser.
      {"https://example.com/", K::NewWindow, "open_external"},
      {"  http://example.com/  ", K::NewWindow, "open_external"},
      {"http://localhost:1420/", K::NewWindow, "open_external"},
      {"HTTPS://EXAMPLE.COM/", K::NewWindow, "deny"},
      {"brimvale://app/index.html", K::NewWindow, "deny"},
      {"javascript:alert(1)", K::NewWindow, "deny"},
      {"about:blank", K::NewWindow, "deny"},
  };
  for (const auto& c : cases) {
    // The kind is printed as its integer so each row can be told apart.
    EXPECT_STREQ(name(decide(c.url, c.kind)), c.expected) << c.url << " kind " << static_cast<int>(c.kind);
  }
}

// Scheme and host are lowercased; user part, path, query and fragment are dropped; an explicit
// port is kept. URLs without a host, such as about:blank or an empty authority, give an empty
// origin.
TEST(NavGuard, OriginsAreSchemeHostAndPort) {
  EXPECT_EQ(url_origin("brimvale://app/index.html"), "brimvale://app");
  EXPECT_EQ(url_origin("BRIMVALE://App/x?y#z"), "brimvale://app");
  EXPECT_EQ(url_origin("http://localhost:1420/"), "http://localhost:1420");
  EXPECT_EQ(url_origin("https://user@example.com:8443/a"), "https://example.com:8443");
  EXPECT_EQ(url_origin("about:blank"), "");
  EXPECT_EQ(url_origin("brimvale:///index.html"), "");
}

}  // namespace
}  // namespace brimvale::shell
