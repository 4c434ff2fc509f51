#pragma once
// Commands answer `ordered_json` and tests write what they expect as `json`. With clang in
// C++20 mode, comparing the two finds nlohmann's templated operators in both argument orders
// and is ambiguous; this exact overload compares them as values (object key order ignored).
#include <nlohmann/json.hpp>

#include <concepts>

namespace nlohmann {
// A template on exactly `json`, so that comparisons with strings or numbers keep their own operators.
template <std::same_as<json> Expected>
bool operator==(const ordered_json& answered, const Expected& expected) {
  return json(answered) == expected;
}
}  // namespace nlohmann
