#pragma once
#include <optional>
#include <string>
#include <string_view>

// Recognising a game client executable and reading its version without parsing the
// version resource: the raw bytes are searched for the UTF-16LE key names.
namespace brimvale {

// The text after the first occurrence (any byte offset) of `key` in UTF-16LE: zero units
// skipped, then up to 100 units until a zero unit, decoded lossily and trimmed. Empty when
// the key does not occur.
std::string read_version_string(std::string_view file_bytes, std::string_view key);

// Whether a product name or description names the game.
bool is_wow_product(std::string_view text);

// Commas become points, white space trimmed; nothing when empty.
std::optional<std::string> clean_version(std::string_view text);

// The version of the client at `file_path` (separators normalised only), or nothing when the
// file is not an .exe of the game beside a Data, Interface or WTF folder. Throws CommandError
// (operating-system conversion) only when an existing file cannot be read.
std::optional<std::string> check_wow_version(std::string_view file_path);

}  // namespace brimvale
