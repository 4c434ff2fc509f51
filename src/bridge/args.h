#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace brimvale {

// The plain-text refusal of an invocation whose arguments cannot be read. It is not a
// command error: the command body never ran.
class ArgumentRejection : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum class ArgType { String, Bool, Unsigned, Signed, Json, Object, StringArray, Structure };

// One argument reader of the command table. A Structure reader checks a named structure
// of the owning area and returns a description of the first problem, or nothing.
struct ArgSpec {
  std::string key;
  ArgType type = ArgType::String;
  bool optional = false;
  std::function<std::optional<std::string>(const nlohmann::json&)> check_structure;
};

inline ArgSpec arg(std::string key, ArgType type) { return {std::move(key), type, false, {}}; }
inline ArgSpec opt(std::string key, ArgType type) { return {std::move(key), type, true, {}}; }
ArgSpec structure(std::string key, bool optional,
                  std::function<std::optional<std::string>(const nlohmann::json&)> check);

// Describes a JSON value as the reader names it in rejections ("string \"x\"", "integer `5`").
std::string describe_json_value(const nlohmann::json& value);

// The arguments of one invocation after every reader of the table accepted them.
// Missing and null optional keys read as "not given".
class Args {
public:
  // Reads the readers in table order; throws ArgumentRejection for the first that fails.
  static Args read(const std::string& command, const std::vector<ArgSpec>& specs, const nlohmann::json& raw);

  const std::string& str(const std::string& key) const;
  std::optional<std::string> opt_str(const std::string& key) const;
  bool boolean(const std::string& key) const;
  std::optional<bool> opt_bool(const std::string& key) const;
  std::uint64_t u64(const std::string& key) const;
  std::optional<std::uint64_t> opt_u64(const std::string& key) const;
  std::int64_t i64(const std::string& key) const;
  std::optional<std::int64_t> opt_i64(const std::string& key) const;
  std::vector<std::string> strings(const std::string& key) const;
  std::optional<std::vector<std::string>> opt_strings(const std::string& key) const;
  // Any JSON value (objects, structures, arbitrary values); null when not given.
  const nlohmann::json& value(const std::string& key) const;
  bool has(const std::string& key) const;

private:
  nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace brimvale
