#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>

namespace brimvale {

// The failure answer of a command. Thrown by services and command bodies; the dispatcher
// turns it into the JSON object the page receives as the rejection value.
class CommandError : public std::runtime_error {
public:
  CommandError(std::string code, std::string message);

  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }
  const std::optional<std::string>& path() const { return path_; }
  const std::optional<std::string>& blocker_type() const { return blocker_type_; }

  // Path and blocker type describe one blocking item and are only ever set together.
  CommandError& with_blocker(std::string path, std::string blocker_type);

  // Keys in the order code, message, path, blockerType; unset keys left out.
  nlohmann::ordered_json to_json() const;

  static CommandError io(std::string message) { return {"IO_ERROR", std::move(message)}; }
  static CommandError invalid_path(std::string message) { return {"INVALID_PATH", std::move(message)}; }
  static CommandError not_found(std::string message) { return {"NOT_FOUND", std::move(message)}; }

private:
  std::string code_;
  std::string message_;
  std::optional<std::string> path_;
  std::optional<std::string> blocker_type_;
};

}  // namespace brimvale
