#pragma once
#include <nlohmann/json.hpp>

#include <string_view>

namespace brimvale::util {

// Parses JSON text and refuses an object that names a key twice (the library would keep
// the last one silently). Throws std::runtime_error with the reader's message, which
// names a repeated key.
nlohmann::json parse_json_strict(std::string_view text);

// Compact or indented JSON text; invalid UTF-8 in strings is replaced, never thrown.
std::string dump_json(const nlohmann::ordered_json& value, int indent = -1);

}  // namespace brimvale::util
