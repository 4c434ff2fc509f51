#pragma once
#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace brimvale::util {

// Every JSON text the core reads from the page, a file or the network is held to these
// limits before it is parsed: deeper nesting would overflow the stack of the code that
// copies, prints or destroys the value, and no argument or answer needs more.
inline constexpr std::size_t kMaxJsonDepth = 64;
// In line with the largest command argument (a 64 MiB file as base64, with room to spare).
inline constexpr std::size_t kMaxJsonBytes = std::size_t(96) << 20;

struct JsonLimits {
  std::size_t max_depth = kMaxJsonDepth;
  std::size_t max_bytes = kMaxJsonBytes;
};

// Throws std::runtime_error ("JSON is nested deeper than 64 levels", "JSON text is larger
// than 96 MiB") when `text` breaks a limit. Scans without parsing: invalid text that keeps
// within the limits passes here and fails in the parser.
void check_json_limits(std::string_view text, JsonLimits limits = {});

// True when `value` has more than `max_depth` levels of arrays and objects (walked without
// recursion, so any value can be asked).
bool exceeds_json_depth(const nlohmann::json& value, std::size_t max_depth = kMaxJsonDepth);

// Parses JSON text within the limits. Throws std::runtime_error with the reader's message.
template <typename Json = nlohmann::json>
Json parse_json(std::string_view text, JsonLimits limits = {}) {
  check_json_limits(text, limits);
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(e.what());
  }
}

// The same, but a discarded value (is_discarded()) instead of any exception.
template <typename Json = nlohmann::json>
Json parse_json_or_discarded(std::string_view text, JsonLimits limits = {}) {
  try {
    check_json_limits(text, limits);
  } catch (const std::runtime_error&) {
    return Json(nlohmann::json::value_t::discarded);
  }
  return Json::parse(text.begin(), text.end(), nullptr, false);
}

// Parses JSON text within the limits and refuses an object that names a key twice (the
// library would keep the last one silently). Throws std::runtime_error with the reader's
// message, which names a repeated key.
nlohmann::json parse_json_strict(std::string_view text, JsonLimits limits = {});

// Compact or indented JSON text; invalid UTF-8 in strings is replaced, never thrown.
std::string dump_json(const nlohmann::ordered_json& value, int indent = -1);

}  // namespace brimvale::util
