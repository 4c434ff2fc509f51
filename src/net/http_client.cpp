/*
 * Sends HTTP requests through libcurl one hop at a time and follows redirects itself, so that each
 * new target can be checked before it is requested. send loops over hops. perform_hop builds a
 * fresh easy handle whose header and body callbacks share a HopState. The first body byte, or the
 * end of an empty response, decides whether the response is a followed redirect (body discarded)
 * or is handed to the ResponseHandler. An exception from the handler is parked in the HopState and
 * rethrown once curl_easy_perform returns. libcurl failures become TransportError values, which
 * carry a kind and cause texts used for messages and retry decisions.
 */
#include "net/http_client.h"

#include "util/strings.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>
#include <system_error>

namespace brimvale::http {

// ---- TransportError --------------------------------------------------------------------

TransportError::TransportError(FailureKind kind, std::string text, std::vector<std::string> causes)
    : std::runtime_error(text), kind_(kind), text_(std::move(text)), causes_(std::move(causes)) {}

// A cause is skipped when it is empty or already appears in the text built so far. For example,
// text "Timeout was reached" with causes {"Operation timed out after 5000 ms", ""} gives "Timeout
// was reached: Operation timed out after 5000 ms".
std::string TransportError::message() const {
  std::string out = text_;
  for (const auto& cause : causes_) {
    if (cause.empty() || util::contains(out, cause)) continue;
    out += ": " + cause;
  }
  return out;
}

// Timeout, Connect and Request are always retryable. Body, Redirect and Other are retryable only
// when the first cause, lower-cased, contains one of the words below; later causes are never
// looked at. For example, a Body failure whose first cause is "Connection reset by peer" matches
// "connection".
bool TransportError::retryable() const {
  switch (kind_) {
    case FailureKind::Timeout:
    case FailureKind::Connect:
    case FailureKind::Request: return true;
    default: break;
  }
  if (causes_.empty()) return false;
  const std::string first = util::ascii_lower(causes_.front());
  for (const char* word : {"timed out", "connection", "reset", "tls", "eof"})
    if (util::contains(first, word)) return true;
  return false;
}

CommandError TransportError::to_command_error() const { return CommandError::io(message()); }

// ---- HeaderList / ResponseHead ---------------------------------------------------------

void HeaderList::set(std::string name, std::string value) {
  // A match keeps its position but takes the new spelling. set("Accept", "a") followed by
  // set("accept", "b") leaves one entry, ("accept", "b"), where the first one was.
  for (auto& entry : entries_) {
    if (util::equals_ci(entry.first, name)) {
      entry = {std::move(name), std::move(value)};
      return;
    }
  }
  entries_.emplace_back(std::move(name), std::move(value));
}

bool HeaderList::has(std::string_view name) const {
  for (const auto& entry : entries_)
    if (util::equals_ci(entry.first, name)) return true;
  return false;
}

void HeaderList::remove(std::string_view name) {
  // Removes every entry whose name matches case-insensitively, not just the first.
  std::erase_if(entries_, [&](const auto& entry) { return util::equals_ci(entry.first, name); });
}

// The comparison is exact, so it finds only lower-case names, which is how on_header stores them.
// When a name repeats, the last value wins.
std::optional<std::string> ResponseHead::header(std::string_view lower_name) const {
  std::optional<std::string> found;
  for (const auto& [name, value] : headers)
    if (name == lower_name) found = value;
  return found;
}

// Rejects an oversized announced length before any body byte arrives, and reserves room to avoid
// growth. With no announced length (for example a chunked body), only on_data enforces the cap.
// The thrown CommandError is caught in on_body and rethrown from perform_hop.
void BodyCollector::on_head(const ResponseHead& head) {
  if (!head.content_length) return;
  if (*head.content_length > max_bytes_) throw too_large_;
  body.reserve(static_cast<size_t>(*head.content_length));
}

void BodyCollector::on_data(std::string_view chunk) {
  // The sum is checked before appending, so body never exceeds max_bytes_. With a cap of 10, a
  // body of 8 and a chunk of 4, 12 > 10 throws and body stays at 8 bytes.
  if (body.size() + chunk.size() > max_bytes_) throw too_large_;
  body.append(chunk);
}

// ---- one hop ---------------------------------------------------------------------------

namespace {

// Lets unique_ptr release libcurl handles on every exit path, including exceptions.
struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Runs libcurl's global setup once per process, and is thread-safe through call_once. The
// HttpClient constructor calls it before any easy handle is made.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only these codes are followed. Others such as 300 or 304 reach the handler as ordinary
// responses.
bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// head_received (a status above 0) decides where a broken receive happened: after the head it is a
// Body failure, before it a Request failure.
FailureKind kind_of(CURLcode rc, bool head_received) {
  switch (rc) {
    case CURLE_OPERATION_TIMEDOUT: return FailureKind::Timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION: return FailureKind::Connect;
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING: return FailureKind::Request;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return head_received ? FailureKind::Body : FailureKind::Request;
    default: return FailureKind::Other;
  }
}

// What one exchange (no redirect following) produced.
struct HopOutcome {
  // For a followed redirect the handler has not been given this head.
  ResponseHead head;
  std::optional<std::string> location;  // set when this hop is a redirect to follow
};

// State shared with libcurl's callbacks during one hop.
struct HopState {
  // Borrowed from perform_hop, which outlives every callback because curl_easy_perform runs them
  // synchronously.
  CURL* easy = nullptr;
  ResponseHandler* handler = nullptr;
  bool is_head_request = false;
  std::vector<std::pair<std::string, std::string>> headers;
  bool decided = false;   // redirect-or-deliver decided for the current response
  bool redirect = false;  // body of this response is discarded
  bool delivered = false;
  std::exception_ptr failure;
  std::string url;

  // Reads the code of the latest response libcurl has parsed; it is 0 before any status line.
  long status() const {
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }

  // content_length is left empty for HEAD, for 204 and 304, and when libcurl reports -1 (an
  // unknown length).
  ResponseHead make_head() const {
    ResponseHead head;
    head.status = status();
    head.headers = headers;
    head.url = url;
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (!is_head_request && length >= 0 && head.status != 204 && head.status != 304)
      head.content_length = static_cast<std::uint64_t>(length);
    return head;
  }

  // The last non-empty Location header counts; empty ones are ignored.
  std::optional<std::string> location() const {
    std::optional<std::string> found;
    for (const auto& [name, value] : headers)
      if (name == "location" && !value.empty()) found = value;
    return found;
  }

  // Decides, once per response, whether its body is a redirect's (discarded) or the caller's.
  void decide() {
    // Idempotent, so the call after perform cannot announce a head a second time.
    if (decided) return;
    decided = true;
    // A 302 without a usable Location is not followed; it goes to the handler like any other
    // response.
    redirect = is_followed_redirect(status()) && location().has_value();
    if (!redirect) {
      delivered = true;
      handler->on_head(make_head());
    }
  }
};

// libcurl calls this once per head line, including the status line and the blank line that ends a
// head. Returning anything other than size * count would abort the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<HopState*>(user);
  std::string_view line(data, size * count);
  // Clearing here keeps the headers of an interim 1xx response out of the final head.
  if (line.starts_with("HTTP/")) {  // a new response (after 1xx heads): start over
    state->headers.clear();
    return size * count;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.empty()) return size * count;  // end of a head
  const auto colon = line.find(':');
  // Rejects lines with no colon, an empty name, or leading whitespace (a continuation line).
  if (colon == std::string_view::npos || colon == 0 || line.front() == ' ' || line.front() == '\t')
    return size * count;  // folded or malformed lines carry nothing we rely on
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  // "Content-Type:  text/html \r\n" is stored as ("content-type", "text/html").
  state->headers.emplace_back(util::ascii_lower(line.substr(0, colon)), std::string(value));
  return size * count;
}

// An exception cannot cross libcurl's C callback. It is stored in the state instead, and
// CURL_WRITEFUNC_ERROR makes libcurl stop the transfer at once.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<HopState*>(user);
  try {
    state->decide();
    if (!state->redirect) state->handler->on_data(std::string_view(data, size * count));
  } catch (...) {
    state->failure = std::current_exception();
    return CURL_WRITEFUNC_ERROR;
  }
  return size * count;
}

// Performs one exchange without following redirects. It throws TransportError, or rethrows
// whatever the handler threw.
HopOutcome perform_hop(const ClientSettings& settings, const std::string& method, const ParsedUrl& url,
                       const HeaderList& headers, const std::string* body, std::chrono::milliseconds timeout,
                       ResponseHandler& handler) {
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) throw TransportError(FailureKind::Other, "the HTTP client could not be created", {});
  CURL* c = easy.get();

  HopState state;
  state.easy = c;
  state.handler = &handler;
  state.is_head_request = method == "HEAD";
  state.url = url.url;
  // libcurl writes its detailed failure text here during curl_easy_perform.
  char error_text[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(c, CURLOPT_URL, url.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // followed by send(), one checked hop at a time
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
  // The value is clamped to at least 1 ms, because 0 would mean no time-out at all to libcurl.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, timeout.count())));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (settings.ca_file) curl_easy_setopt(c, CURLOPT_CAINFO, settings.ca_file->c_str());
  // Caps each write-callback chunk, which is what keeps on_data pieces within kReadChunkBytes.
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(kReadChunkBytes));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);

  if (method == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (body != nullptr) {
      // An explicit size sends binary bodies whole, including zero bytes. libcurl does not copy
      // POSTFIELDS, so the caller's string must outlive perform, and it does.
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
    }
  }

  curl_slist* raw_list = nullptr;
  auto add = [&](const std::string& line) {
    // If an append fails, libcurl leaves the list unchanged, so that line is dropped and the rest
    // are kept.
    if (curl_slist* next = curl_slist_append(raw_list, line.c_str())) raw_list = next;
  };
  for (const auto& [name, value] : headers.entries()) add(name + ": " + value);
  if (!headers.has("accept")) add("Accept: */*");
  // libcurl would otherwise label a body as a form and ask for 100-continue.
  if (body != nullptr && !headers.has("content-type")) add("Content-Type:");
  if (!headers.has("expect")) add("Expect:");
  // Owning the list from here on frees it on every exit path after perform.
  std::unique_ptr<curl_slist, ListDeleter> list(raw_list);
  // Headers with an empty value, such as "Expect:", tell libcurl to drop its own default header of
  // that name.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());

  const CURLcode rc = curl_easy_perform(c);
  // The handler's exception takes priority over the write error code that aborting produced.
  if (state.failure) std::rethrow_exception(state.failure);
  if (rc != CURLE_OK) {
    const std::string text = curl_easy_strerror(rc);
    std::vector<std::string> causes;
    if (error_text[0] != '\0') {
      // libcurl often ends its detail with the summary text again; say it once.
      std::string detail = error_text;
      // For example, text "Couldn't connect to server" with detail "Failed to connect to h port
      // 443: Couldn't connect to server" keeps only "Failed to connect to h port 443".
      if (detail.ends_with(": " + text)) detail.resize(detail.size() - text.size() - 2);
      causes.push_back(std::move(detail));
    }
    long os_errno = 0;
    curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &os_errno);
    if (os_errno != 0) causes.push_back(std::generic_category().message(static_cast<int>(os_errno)));
    throw TransportError(kind_of(rc, state.status() > 0), text, std::move(causes));
  }

  HopOutcome outcome;
  // Responses with an empty body never reach on_body, so the decision (and on_head) happens here.
  state.decide();  // a response without body bytes
  if (state.redirect) outcome.location = state.location();
  outcome.head = state.make_head();
  return outcome;
}

}  // namespace

// ---- HttpClient ------------------------------------------------------------------------

HttpClient::HttpClient(ClientSettings settings) : settings_(std::move(settings)) { global_init(); }

// All hops share one deadline and one handler. Only the final, non-redirect response reaches the
// handler.
ResponseHead HttpClient::send(const Request& request, ResponseHandler& handler) const {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + request.timeout;

  std::string method = request.method;
  ParsedUrl url = request.url;
  HeaderList headers = request.headers;
  const std::string* body = request.body ? &*request.body : nullptr;

  for (int redirects = 0;; ++redirects) {
    // With a 5000 ms time-out and a first hop that took 4200 ms, the second hop gets 800 ms.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    if (left.count() <= 0)
      throw TransportError(FailureKind::Timeout, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT),
                           {"the time-out ran out while following redirects"});

    HopOutcome hop = perform_hop(settings_, method, url, headers, body, left, handler);
    if (!hop.location) return hop.head;

    // redirects counts the redirects already followed. With a maximum of 10, the eleventh Location
    // seen is refused, so at most 11 hops run.
    if (redirects == kMaxRedirects)
      throw TransportError(FailureKind::Redirect, curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS),
                           {"Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed"});
    // A relative Location resolves against the current URL. A non-http(s) result comes back empty.
    auto target = resolve_location(url.url, *hop.location);
    if (!target)
      throw TransportError(FailureKind::Redirect, "Redirect refused", {"the new location is not an http(s) URL"});
    // The guard sees every target before it is requested, not just the first.
    if (request.redirect_guard) {
      if (auto refusal = request.redirect_guard(*target))
        throw TransportError(FailureKind::Redirect, "Redirect refused", {*refusal});
    }
    // Headers are removed from the shared list for good, so they stay gone even if a later hop
    // returns to the first origin.
    if (!target->same_origin(url)) {
      // Credentials meant for one site never travel to another.
      for (const char* name : {"authorization", "proxy-authorization", "cookie", "x-api-key"}) headers.remove(name);
    }
    // 301, 302 and 303 continue as a GET without a body (HEAD stays HEAD). 307 and 308 keep the
    // method and body.
    if (hop.head.status == 301 || hop.head.status == 302 || hop.head.status == 303) {
      body = nullptr;
      headers.remove("content-type");
      if (method != "GET" && method != "HEAD") method = "GET";
    }
    url = std::move(*target);
  }
}

}  // namespace brimvale::http
