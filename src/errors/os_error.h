#pragma once
#include "errors/command_error.h"

#include <filesystem>
#include <system_error>

namespace brimvale {

// Converts an operating-system failure: not found -> NOT_FOUND, permission denied ->
// PERMISSION_DENIED, anything else -> IO_ERROR, with the system's text and code.
CommandError os_error(const std::error_code& ec);
CommandError os_error(const std::filesystem::filesystem_error& e);
// Convenience for a failed POSIX call: converts the current errno.
CommandError last_os_error();

}  // namespace brimvale
