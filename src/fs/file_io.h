#pragma once
#include "platform/file_writer.h"
#include "platform/files.h"

#include <filesystem>
#include <string>
#include <string_view>

// Whole-file reads and writes for the areas. The platform layer reports failures by their
// system code; here they become command errors (NOT_FOUND, PERMISSION_DENIED, IO_ERROR).
namespace brimvale::file_io {

// Reads only a regular file (never blocks on a FIFO or device) of at most `max_bytes`
// (64 MiB unless said otherwise); past it IO_ERROR "File is too large to read ...".
std::string read_file(const std::filesystem::path& path, std::uint64_t max_bytes = platform::kDefaultMaxReadBytes);
// Writes never leave the file executable (platform/files.h).
void write_file(const std::filesystem::path& path, std::string_view bytes, bool owner_only = false);
// Readers and a crash see the old or the new content, never a torn file.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes, bool owner_only = false);

// A file written piece by piece; never follows a link in its last component.
class FileWriter {
public:
  explicit FileWriter(const std::filesystem::path& path);
  void write(std::string_view bytes);
  void close();

private:
  platform::FileWriter file_;
};

}  // namespace brimvale::file_io
