#include "util/json_strict.h"

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace brimvale::util {

void check_json_limits(std::string_view text, JsonLimits limits) {
  if (text.size() > limits.max_bytes) {
    throw std::runtime_error("JSON text is larger than " + std::to_string(limits.max_bytes >> 20) + " MiB");
  }
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limits.max_depth) {
        throw std::runtime_error("JSON is nested deeper than " + std::to_string(limits.max_depth) + " levels");
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
}

bool exceeds_json_depth(const nlohmann::json& value, std::size_t max_depth) {
  std::vector<std::pair<const nlohmann::json*, std::size_t>> pending{{&value, 1}};
  while (!pending.empty()) {
    const auto [item, depth] = pending.back();
    pending.pop_back();
    if (!item->is_structured()) continue;
    if (depth > max_depth) return true;
    for (const auto& child : *item) pending.emplace_back(&child, depth + 1);
  }
  return false;
}

nlohmann::json parse_json_strict(std::string_view text, JsonLimits limits) {
  check_json_limits(text, limits);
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
  if (!duplicate.empty()) throw std::runtime_error("duplicate field `" + duplicate + "`");
  return out;
}

std::string dump_json(const nlohmann::ordered_json& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace brimvale::util
