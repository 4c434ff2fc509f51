/*
 * Defines the error that command handlers throw: a code and message, plus an optional path and
 * blocker type set through with_blocker, which returns the same object so it can be chained.
 * to_json writes code then message, and adds path and blockerType only when they are set.
 */
#include "errors/command_error.h"

namespace brimvale {

CommandError::CommandError(std::string code, std::string message)
    : std::runtime_error(message), code_(std::move(code)), message_(std::move(message)) {}

CommandError& CommandError::with_blocker(std::string path, std::string blocker_type) {
  path_ = std::move(path);
  blocker_type_ = std::move(blocker_type);
  return *this;
}

nlohmann::ordered_json CommandError::to_json() const {
  nlohmann::ordered_json out;
  out["code"] = code_;
  out["message"] = message_;
  if (path_) out["path"] = *path_;
  if (blocker_type_) out["blockerType"] = *blocker_type_;
  return out;
}

}  // namespace brimvale
