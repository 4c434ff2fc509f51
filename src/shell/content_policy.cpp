/*
 * Builds the content security policy string, adding the development server origin to the script
 * and connection sources when one is given; build_dev_server reads that origin from a compile-time
 * macro.
 */
#include "shell/content_policy.h"

namespace brimvale::shell {

std::string content_security_policy(const std::optional<std::string>& dev_server) {
  std::string dev_http;
  std::string dev_ws;
  if (dev_server) {
    dev_http = " " + *dev_server;
    std::string ws = *dev_server;
    if (ws.starts_with("http://")) ws.replace(0, 4, "ws");
    dev_ws = " " + ws;
  }
  return "default-src 'self'; "
         "script-src 'self'" +
         dev_http +
         "; "
         "style-src 'self' 'unsafe-inline' https:; "
         "font-src 'self' https: data:; "
         "img-src 'self' data: blob: https:; "
         "media-src 'self' blob: https:; "
         "frame-src 'self' https: blob: data: about:; "
         "child-src 'self' https: blob: data: about:; "
         "connect-src 'self' ipc:" +
         dev_http + dev_ws +
         " https: wss:; "
         "worker-src 'self' blob: https:";
}

std::optional<std::string> build_dev_server() {
#ifdef BRIMVALE_DEV_SERVER
  return std::string(BRIMVALE_DEV_SERVER);
#else
  return std::nullopt;
#endif
}

}  // namespace brimvale::shell
