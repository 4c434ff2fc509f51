#pragma once
#include <filesystem>
#include <string>

namespace brimvale::platform {

// A shared library loaded at run time, for parts the program needs only sometimes (the
// window: GTK and WebKit). It stays loaded until the process ends: toolkits register types
// and threads that cannot be unloaded safely.
class LoadedModule {
public:
  // Throws std::system_error (no_such_file_or_directory when the file is missing) whose
  // message names the file and the loader's reason.
  static LoadedModule open(const std::filesystem::path& file);
  // The address of `name`; throws std::system_error when the module lacks it.
  void* symbol(const char* name) const;

private:
  LoadedModule(void* handle, std::filesystem::path file) : handle_(handle), file_(std::move(file)) {}
  void* handle_;
  std::filesystem::path file_;
};

}  // namespace brimvale::platform
