#include "fs/file_io.h"

#include "errors/os_error.h"
#include "platform/files.h"

#include <utility>

namespace brimvale::file_io {

namespace {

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

std::string read_file(const std::filesystem::path& path) {
  return converting_os_errors([&] { return platform::read_file(path); });
}

void write_file(const std::filesystem::path& path, std::string_view bytes, bool owner_only) {
  converting_os_errors([&] { platform::write_file(path, bytes, owner_only); });
}

void write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  converting_os_errors([&] { platform::write_file_atomic(path, bytes); });
}

FileWriter::FileWriter(const std::filesystem::path& path) : file_(open_writer(path)) {}

void FileWriter::write(std::string_view bytes) {
  converting_os_errors([&] { file_.write(bytes); });
}

void FileWriter::close() {
  converting_os_errors([&] { file_.close(); });
}

}  // namespace brimvale::file_io
