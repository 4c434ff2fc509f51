/*
 * Lets the page make HTTP requests and zip downloads through the backend. http_request checks
 * headers with check_string_map, rebuilds a ProxyRequest from the arguments, sends it through
 * HttpProxy and flattens the response into JSON. download_zip_from_url can attach a callback that
 * forwards progress as "addon-download-progress" events tagged with the caller's id, and replies
 * with the saved file's path.
 */
#include "commands/command_areas.h"
#include "errors/command_error.h"
#include "net/http_proxy.h"
#include "net/zip_download.h"
#include "util/events.h"

namespace brimvale {

using nlohmann::ordered_json;

namespace {

// Header objects map names to string values; anything else is refused by the reader.
std::optional<std::string> check_string_map(const nlohmann::json& value) {
  if (!value.is_object()) return "invalid type: " + describe_json_value(value) + ", expected a map";
  for (const auto& item : value.items())
    if (!item.value().is_string()) return "invalid type: " + describe_json_value(item.value()) + ", expected a string";
  return std::nullopt;
}

ProxyRequest read_proxy_request(const Args& a) {
  ProxyRequest r;
  r.url = a.str("url");
  r.method = a.opt_str("method");
  // get<std::string> depends on check_string_map having already refused any header value that is
  // not a string.
  for (const auto& item : a.value("headers").items())
    r.headers.emplace_back(item.key(), item.value().get<std::string>());
  r.body = a.opt_str("body");
  r.body_encoding = a.opt_str("bodyEncoding");
  r.timeout_ms = a.opt_u64("timeoutMs");
  return r;
}

// Response headers come as name/value pairs; when a name appears twice, such as two Set-Cookie
// lines, the object keeps only one entry for it.
ordered_json to_json(const ProxyResponse& response) {
  ordered_json headers = ordered_json::object();
  for (const auto& [name, value] : response.headers) headers[name] = value;  // the last value wins
  // encoding tells the page how to read body: "base64" when response.base64 is set, otherwise
  // "utf8".
  return ordered_json{{"status", response.status},
                      {"statusText", response.status_text},
                      {"headers", std::move(headers)},
                      {"body", response.body},
                      {"encoding", response.base64 ? "base64" : "utf8"}};
}

}  // namespace

void register_http_commands(CommandTable& table, HttpProxy& proxy, ZipDownloader& downloads, EventHub& events) {
  table.add({"http_request",
             Mode::Async,
             {arg("url", ArgType::String), opt("method", ArgType::String), structure("headers", true, check_string_map),
              opt("body", ArgType::String), opt("bodyEncoding", ArgType::String), opt("timeoutMs", ArgType::Unsigned)},
             [&proxy](const Args& a) { return to_json(proxy.send(read_proxy_request(a))); }});

  table.add({"download_zip_from_url",
             Mode::Async,
             {arg("url", ArgType::String), arg("fileName", ArgType::String), opt("progressId", ArgType::String)},
             [&downloads, &events](const Args& a) {
               ZipDownloader::ProgressFn report;
               // Without a progressId the ProgressFn stays default-constructed and is passed to
               // the downloader unchanged.
               if (auto id = a.opt_str("progressId")) {
                 // The id is copied into the callback so it does not depend on the Args object;
                 // events is captured by reference, so the hub has to outlive the download.
                 report = [&events, id = *id](const DownloadProgress& p) {
                   events.emit(
                       "addon-download-progress",
                       ordered_json{{"id", id}, {"loaded", p.loaded}, {"total", p.total}, {"percent", p.percent}});
                 };
               }
               return ordered_json(downloads.download(a.str("url"), a.str("fileName"), report).string());
             }});
}

}  // namespace brimvale
