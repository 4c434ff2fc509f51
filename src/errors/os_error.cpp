/*
 * Maps an operating-system error code to a CommandError: a missing entry becomes NOT_FOUND, either
 * permission error becomes PERMISSION_DENIED, and anything else becomes IO_ERROR. The
 * filesystem_error and errno overloads both pass through the error_code one.
 */
#include "errors/os_error.h"

#include <cerrno>

namespace brimvale {

CommandError os_error(const std::error_code& ec) {
  std::string code = "IO_ERROR";
  if (ec == std::errc::no_such_file_or_directory) {
    code = "NOT_FOUND";
  } else if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) {
    code = "PERMISSION_DENIED";
  }
  std::string message = ec.message();
  // Only system and generic codes get their raw value appended to the text; codes from other
  // categories keep just their message.
  if (ec.category() == std::system_category() || ec.category() == std::generic_category()) {
    message += " (os error " + std::to_string(ec.value()) + ")";
  }
  return CommandError(std::move(code), std::move(message));
}

CommandError os_error(const std::filesystem::filesystem_error& e) { return os_error(e.code()); }

CommandError last_os_error() { return os_error(std::error_code(errno, std::generic_category())); }

}  // namespace brimvale
