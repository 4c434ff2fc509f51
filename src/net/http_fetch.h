#pragma once
#include "net/http_client.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace brimvale::http {

// API answers are held in memory whole; this bounds them like the page's requests.
inline constexpr std::uint64_t kMaxAnswerBytes = 64ull * 1024 * 1024;

struct FetchedResponse {
  ResponseHead head;
  std::string body;
};

// Sends `request` and keeps the whole body in memory (API answers). Throws TransportError,
// or CommandError IO_ERROR "Response is larger than 64MB." for a body over the cap.
FetchedResponse fetch(const HttpClient& client, const Request& request);

// Query pairs in their order, form-encoded ("a=1&b=x+y"); a key may occur more than once.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace brimvale::http
