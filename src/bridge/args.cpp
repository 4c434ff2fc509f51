/*
 * Checks the JSON arguments of a bridge command against a list of ArgSpec entries and serves typed
 * reads of the accepted values. Args::read checks each spec in order and throws an
 * ArgumentRejection naming the key and command at the first problem. Accepted values are copied
 * into values_, and keys named by no spec are dropped. The typed getters read from values_ and
 * rely on read having checked the type.
 */
#include "bridge/args.h"

namespace brimvale {

using json = nlohmann::json;

// Builds a spec whose callback returns the reason a value does not fit, or nothing.
ArgSpec structure(std::string key, bool optional, std::function<std::optional<std::string>(const json&)> check) {
  return {std::move(key), ArgType::Structure, optional, std::move(check)};
}

// Feeds rejection messages. E.g. 5 gives "integer `5`", and "a" gives "string "a"" because dump
// keeps the quotes.
std::string describe_json_value(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_unsigned:
    case json::value_t::number_integer: return "integer `" + value.dump() + "`";
    case json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case json::value_t::string: return "string " + value.dump();
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

namespace {

std::string expected_name(ArgType type) {
  switch (type) {
    case ArgType::String: return "a string";
    case ArgType::Bool: return "a boolean";
    case ArgType::Unsigned: return "u64";
    case ArgType::Signed: return "i64";
    case ArgType::Object: return "a map";
    case ArgType::StringArray: return "a sequence of strings";
    default: return "a value";
  }
}

// Returns the reader's description of why `value` does not fit, or nothing.
std::optional<std::string> check_value(const ArgSpec& spec, const json& value) {
  auto mismatch = [&] {
    return std::optional<std::string>("invalid type: " + describe_json_value(value) + ", expected " +
                                      expected_name(spec.type));
  };
  switch (spec.type) {
    case ArgType::String: return value.is_string() ? std::nullopt : mismatch();
    case ArgType::Bool: return value.is_boolean() ? std::nullopt : mismatch();
    case ArgType::Unsigned:
      if (value.is_number_unsigned()) return std::nullopt;
      if (value.is_number_integer()) {
        if (value.get<std::int64_t>() >= 0) return std::nullopt;
        return "invalid value: integer `" + value.dump() + "`, expected u64";
      }
      return mismatch();
    case ArgType::Signed:
      if (value.is_number_integer() &&
          !(value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
        return std::nullopt;
      return mismatch();
    case ArgType::Json: return std::nullopt;
    case ArgType::Object: return value.is_object() ? std::nullopt : mismatch();
    case ArgType::StringArray:
      if (!value.is_array()) return mismatch();
      for (const auto& item : value) {
        if (!item.is_string()) return "invalid type: " + describe_json_value(item) + ", expected a string";
      }
      return std::nullopt;
    case ArgType::Structure: return spec.check_structure ? spec.check_structure(value) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// A raw value that is not an object leaves every key absent, so optional specs pass and the first
// required one fails.
Args Args::read(const std::string& command, const std::vector<ArgSpec>& specs, const json& raw) {
  Args args;
  auto reject = [&](const std::string& key, const std::string& why) {
    return ArgumentRejection("invalid args `" + key + "` for command `" + command + "`: " + why);
  };
  const bool is_object = raw.is_object();
  for (const auto& spec : specs) {
    const json* value = nullptr;
    if (is_object) {
      auto it = raw.find(spec.key);
      if (it != raw.end()) value = &*it;
    }
    // An explicit null counts as absent, unless the required Json case below applies.
    const bool absent = value == nullptr || value->is_null();
    if (absent) {
      // A Json reader accepts an explicit null as a value of its own.
      if (!spec.optional && spec.type == ArgType::Json && value != nullptr) {
        args.values_[spec.key] = nullptr;
        continue;
      }
      if (spec.optional) continue;
      // A missing key and an explicit null get different messages.
      if (value == nullptr) throw reject(spec.key, "command " + command + " missing required key " + spec.key);
      throw reject(spec.key, "invalid type: null, expected " + expected_name(spec.type));
    }
    if (auto problem = check_value(spec, *value)) throw reject(spec.key, *problem);
    args.values_[spec.key] = *value;
  }
  return args;
}

bool Args::has(const std::string& key) const { return values_.contains(key); }

// Unknown keys return a shared static null, so callers always get a reference.
const nlohmann::json& Args::value(const std::string& key) const {
  static const nlohmann::json null_value;
  auto it = values_.find(key);
  return it == values_.end() ? null_value : *it;
}

// Throws from at() when the key is absent. get_ref needs the stored value to be a string, which
// read ensured for String specs.
const std::string& Args::str(const std::string& key) const { return values_.at(key).get_ref<const std::string&>(); }
// The opt_ readers give nothing for a key that was absent or null.
std::optional<std::string> Args::opt_str(const std::string& key) const {
  if (!has(key)) return std::nullopt;
  return values_.at(key).get<std::string>();
}
bool Args::boolean(const std::string& key) const { return values_.at(key).get<bool>(); }
std::optional<bool> Args::opt_bool(const std::string& key) const {
  if (!has(key)) return std::nullopt;
  return values_.at(key).get<bool>();
}
std::uint64_t Args::u64(const std::string& key) const { return values_.at(key).get<std::uint64_t>(); }
std::optional<std::uint64_t> Args::opt_u64(const std::string& key) const {
  if (!has(key)) return std::nullopt;
  return values_.at(key).get<std::uint64_t>();
}
std::int64_t Args::i64(const std::string& key) const { return values_.at(key).get<std::int64_t>(); }
std::optional<std::int64_t> Args::opt_i64(const std::string& key) const {
  if (!has(key)) return std::nullopt;
  return values_.at(key).get<std::int64_t>();
}
std::vector<std::string> Args::strings(const std::string& key) const {
  return values_.at(key).get<std::vector<std::string>>();
}
std::optional<std::vector<std::string>> Args::opt_strings(const std::string& key) const {
  if (!has(key)) return std::nullopt;
  return strings(key);
}

}  // namespace brimvale
