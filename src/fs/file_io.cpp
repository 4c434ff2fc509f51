/*
 * Wraps the platform file calls so that a std::system_error they throw leaves as a CommandError.
 * read_file turns its own size and file-kind codes into IO_ERROR messages and sends every other
 * code through os_error. The writes and the FileWriter methods share one wrapper.
 */
#include "fs/file_io.h"

#include "errors/command_error.h"
#include "errors/os_error.h"
#include "fs/paths.h"
#include "platform/files.h"
#include "platform/platform_error.h"

#include <utility>

namespace brimvale::file_io {

namespace {

// Runs `call` and rethrows a std::system_error as os_error of its code. decltype(auto) passes the
// call's result, or void, through unchanged.
template <typename Call>
decltype(auto) converting_os_errors(Call&& call) {
  try {
    return std::forward<Call>(call)();
  } catch (const std::system_error& e) {
    throw os_error(e.code());
  }
}

platform::FileWriter open_writer(const std::filesystem::path& path) {
  return converting_os_errors([&] { return platform::FileWriter(path); });
}

}  // namespace

std::string read_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  try {
    return platform::read_file(path, max_bytes);
  } catch (const std::system_error& e) {
    const std::string text = paths::path_text(path);
    if (e.code() == std::errc::file_too_large) {
      // The limit is shown in whole MiB by shifting out 20 bits, so 64 MiB reads as 64 and a limit
      // under 1 MiB reads as 0.
      throw CommandError::io("File is too large to read (more than " + std::to_string(max_bytes >> 20) +
                             " MiB): " + text);
    }
    if (e.code() == platform::PlatformErrc::not_a_regular_file) {
      throw CommandError::io("Not a regular file (a pipe, device or socket is never read): " + text);
    }
    throw os_error(e.code());
  }
}

void write_file(const std::filesystem::path& path, std::string_view bytes, bool owner_only) {
  converting_os_errors([&] { platform::write_file(path, bytes, owner_only); });
}

void write_file_atomic(const std::filesystem::path& path, std::string_view bytes, bool owner_only) {
  converting_os_errors([&] { platform::write_file_atomic(path, bytes, owner_only); });
}

// Opening goes through open_writer, so a failure to open already surfaces as a CommandError from
// the constructor.
FileWriter::FileWriter(const std::filesystem::path& path) : file_(open_writer(path)) {}

void FileWriter::write(std::string_view bytes) {
  converting_os_errors([&] { file_.write(bytes); });
}

void FileWriter::close() {
  converting_os_errors([&] { file_.close(); });
}

}  // namespace brimvale::file_io
