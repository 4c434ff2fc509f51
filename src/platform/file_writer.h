#pragma once
#include <filesystem>
#include <string_view>

namespace brimvale::platform {

// A file written piece by piece (downloads, extracted entries). Opening creates or truncates
// it and refuses to follow a link in the last component, so nothing is written through a
// link planted in the target folder.
// Every failure throws std::system_error with the system's code.
class FileWriter {
public:
  explicit FileWriter(const std::filesystem::path& path);
  // `private_new`: the file must not exist yet and only its owner may read it (downloads
  // that are checked before use, so nobody can swap or read them in between).
  FileWriter(const std::filesystem::path& path, bool private_new);
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  void write(std::string_view bytes);
  // Reports a failure that only shows when the file is closed.
  void close();
  // Flushes the written bytes to disk.
  void sync();

private:
  int fd_ = -1;
};

}  // namespace brimvale::platform
