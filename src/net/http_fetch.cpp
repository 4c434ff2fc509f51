/*
 * Helpers on top of HttpClient: fetch keeps a whole response body in memory under a 64 MiB cap,
 * and form_encode builds form-encoded key/value text.
 */
#include "net/http_fetch.h"

namespace brimvale::http {

namespace {

// application/x-www-form-urlencoded: letters, digits and "*-._" stay, a blank becomes '+',
// every other byte is percent-encoded.
void append_encoded(std::string& out, const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : text) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
                      c == '-' || c == '.' || c == '_';
    if (keep) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      // Writes the high nibble, then the low one: '&' becomes "%26", and each byte of a multi-byte
      // UTF-8 character is encoded separately.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
}

}  // namespace

FetchedResponse fetch(const HttpClient& client, const Request& request) {
  BodyCollector collector(kMaxAnswerBytes, CommandError::io("Response is larger than 64MB."));
  FetchedResponse out;
  out.head = client.send(request, collector);
  out.body = std::move(collector.body);
  return out;
}

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) {
    // The separator goes before every pair but the first. No pairs give an empty string.
    if (!out.empty()) out += '&';
    append_encoded(out, key);
    out += '=';
    append_encoded(out, value);
  }
  return out;
}

}  // namespace brimvale::http
