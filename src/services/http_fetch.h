#pragma once
#include "services/http_client.h"

#include <string>
#include <utility>
#include <vector>

namespace brimvale::http {

struct FetchedResponse {
  ResponseHead head;
  std::string body;
};

// Sends `request` and keeps the whole body in memory (small API answers).
// Throws TransportError.
FetchedResponse fetch(const HttpClient& client, const Request& request);

// Query pairs in their order, form-encoded ("a=1&b=x+y"); a key may occur more than once.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace brimvale::http
