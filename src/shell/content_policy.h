#pragma once
#include <optional>
#include <string>

namespace brimvale::shell {

// The content security policy sent with every interface document. Scripts come only from
// the application itself (and the development server in development builds); styles,
// fonts, images, media and frames may also come from https sites.
// `dev_server` is an origin such as "http://localhost:1420", or nothing in release builds.
std::string content_security_policy(const std::optional<std::string>& dev_server);

// The development server origin compiled into this build, if any.
std::optional<std::string> build_dev_server();

}  // namespace brimvale::shell
