#pragma once
#include "appdata/build_config.h"
#include "errors/command_error.h"
#include "net/http_url.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brimvale::http {

inline constexpr const char* kUserAgent = "Brimvale/" BRIMVALE_VERSION;
inline constexpr int kMaxRedirects = 10;
// Largest piece of body handed to a ResponseHandler at once.
inline constexpr std::size_t kReadChunkBytes = 65536;

enum class FailureKind {
  Timeout,   // the request's time-out ran out
  Connect,   // name resolution, connecting, TLS handshake or certificate check
  Request,   // the exchange broke before a response head arrived
  Body,      // the exchange broke while the body was read
  Redirect,  // a redirect could not or may not be followed
  Other,
};

// A failure of the HTTP client: its own text and the texts of its underlying causes.
class TransportError : public std::runtime_error {
public:
  TransportError(FailureKind kind, std::string text, std::vector<std::string> causes);

  FailureKind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  const std::vector<std::string>& causes() const { return causes_; }

  // The text, then ": " and each cause, leaving out a cause already contained in what came before.
  std::string message() const;
  // Time-outs, connect failures and broken exchanges are worth another attempt; other kinds
  // only when their first cause speaks of a time-out, the connection, a reset, TLS or EOF.
  bool retryable() const;
  // IO_ERROR with message().
  CommandError to_command_error() const;

private:
  FailureKind kind_;
  std::string text_;
  std::vector<std::string> causes_;
};

// Request headers in the order they were set; setting a name again, in any letter case,
// replaces the earlier value in place.
class HeaderList {
public:
  void set(std::string name, std::string value);
  bool has(std::string_view name) const;
  void remove(std::string_view name);
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// Decides whether a redirect may go to `target`: nothing to follow it, else why not.
using RedirectGuard = std::function<std::optional<std::string>(const ParsedUrl& target)>;

struct Request {
  std::string method = "GET";  // upper case
  ParsedUrl url;
  HeaderList headers;
  std::optional<std::string> body;
  std::chrono::milliseconds timeout{60000};  // the whole exchange, redirects and body included
  RedirectGuard redirect_guard;              // empty: any http(s) target may be followed
};

struct ResponseHead {
  long status = 0;
  // Lower-case names, values as received without surrounding blanks, in arrival order.
  std::vector<std::pair<std::string, std::string>> headers;
  // The exact body length the response announced; nothing when unknown (or for HEAD).
  std::optional<std::uint64_t> content_length;
  std::string url;  // where the response came from, after redirects

  // The last value of a header, by lower-case name.
  std::optional<std::string> header(std::string_view lower_name) const;
};

// Receives one response as it streams in. An exception thrown here stops the transfer at
// once and reaches the caller of HttpClient::send unchanged.
class ResponseHandler {
public:
  virtual ~ResponseHandler() = default;
  // Once, before any body byte (also for an empty body).
  virtual void on_head(const ResponseHead& head) = 0;
  // Body bytes in arrival order, at most kReadChunkBytes at a time.
  virtual void on_data(std::string_view chunk) = 0;
};

// Keeps a whole response body in memory for callers that need all of it (JSON answers).
// A body announced or found to be longer than `max_bytes` stops the transfer at once with
// `too_large`; nothing beyond the cap is read.
class BodyCollector : public ResponseHandler {
public:
  BodyCollector(std::uint64_t max_bytes, CommandError too_large)
      : max_bytes_(max_bytes), too_large_(std::move(too_large)) {}
  void on_head(const ResponseHead& head) override;
  void on_data(std::string_view chunk) override;
  std::string body;

private:
  std::uint64_t max_bytes_;
  CommandError too_large_;
};

struct ClientSettings {
  std::optional<std::string> ca_file;  // extra trust anchors (tests); verification is always on
};

// The HTTP client settings every outbound request of the core shares: the user agent,
// `Accept: */*` unless the request sets it, at most 10 redirects followed hop by hop (each
// hop passes the request's guard), TLS verification, one time-out for the whole exchange.
// Nothing is kept between calls: each send uses fresh connections.
class HttpClient {
public:
  explicit HttpClient(ClientSettings settings = {});
  explicit HttpClient(const BuildConfig& config) : HttpClient(ClientSettings{config.ca_file}) {}

  // Throws TransportError for a failure of the exchange, or whatever the handler threw.
  ResponseHead send(const Request& request, ResponseHandler& handler) const;

private:
  ClientSettings settings_;
};

}  // namespace brimvale::http
