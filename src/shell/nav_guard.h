#pragma once
#include <string>
#include <string_view>

namespace brimvale::shell {

// Where a navigation is headed: the window's own document, an embedded frame, or a request
// for a new window (target=_blank, window.open).
enum class NavKind { MainFrame, SubFrame, NewWindow };

enum class NavDecision { Allow, OpenExternal, Deny };

// The scheme that serves the interface documents from memory.
inline constexpr const char* kAppScheme = "brimvale";
inline constexpr const char* kAppOrigin = "brimvale://app";

// The "brimvale-external-nav" guard. Pure: the shell wires it to the web view's signals.
// - The window stays on the application's own schemes and loopback/".localhost" hosts;
//   any other http(s) address goes to the system browser instead; anything else is refused.
// - Embedded frames may load any http(s) page (the content policy limits them); other
//   schemes follow the window's rules, never the system browser.
// - A new window is never created: http(s) goes to the system browser, the rest is refused.
NavDecision decide(std::string_view url, NavKind kind);

// Lower-cased host of an http(s) URL (user info, port and IPv6 brackets removed), or "".
std::string url_host(std::string_view url);

// "scheme://host[:port]" of a hierarchical URL, scheme and host lower-cased, user info
// dropped; "" when the URL has none. Used to compare a document with the app's origin.
std::string url_origin(std::string_view url);

}  // namespace brimvale::shell
