/*
 * Parses JSON while refusing any object that names a key twice, and writes JSON text without
 * failing on bad UTF-8. A parse callback keeps one set of keys for each open object, remembers the
 * first repeated key, and reports it only after the whole text has parsed.
 */
#include "util/json_strict.h"

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace brimvale::util {

nlohmann::json parse_json_strict(std::string_view text) {
  // The stack grows and shrinks with object nesting, so {"a":1,"b":{"a":2}} passes while
  // {"a":1,"a":2} fails.
  std::vector<std::set<std::string>> seen;  // keys of each open object
  std::string duplicate;
  auto callback = [&](int /*depth*/, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    switch (event) {
      case E::object_start: seen.emplace_back(); break;
      case E::object_end:
        if (!seen.empty()) seen.pop_back();
        break;
      case E::key:
        if (!seen.empty() && !seen.back().insert(parsed.get<std::string>()).second && duplicate.empty())
          duplicate = parsed.get<std::string>();
        break;
      default: break;
    }
    return true;
  };
  nlohmann::json out;
  try {
    out = nlohmann::json::parse(text.begin(), text.end(), callback);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(e.what());
  }
  // A syntax error is thrown by the parse above, so it is reported ahead of a repeated key, and
  // only the first repeat is named.
  if (!duplicate.empty()) throw std::runtime_error("duplicate field `" + duplicate + "`");
  return out;
}

std::string dump_json(const nlohmann::ordered_json& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace brimvale::util
