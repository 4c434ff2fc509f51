/*
 * Loads a shared library by path with dlopen and resolves symbols from it. Each failure becomes a
 * std::system_error whose text names the module and gives dlerror's reason.
 */
#include "platform/module_loader.h"

#include <dlfcn.h>

#include <system_error>

namespace brimvale::platform {

namespace {

std::string loader_reason() {
  const char* reason = ::dlerror();
  return reason != nullptr ? reason : "unknown reason";
}

}  // namespace

LoadedModule LoadedModule::open(const std::filesystem::path& file) {
  std::error_code ec;
  // ec is not inspected, so a failing check, such as a permission error, is also reported as
  // missing.
  if (!std::filesystem::is_regular_file(file, ec)) {
    throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                            "module " + file.string() + " is missing");
  }
  // RTLD_NOW: a module that cannot resolve its symbols fails here, not mid-run.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    throw std::system_error(std::make_error_code(std::errc::executable_format_error),
                            "module " + file.string() + " could not be loaded: " + loader_reason());
  }
  return LoadedModule(handle, file);
}

void* LoadedModule::symbol(const char* name) const {
  ::dlerror();
  // The dlerror call just above clears any stale message, so loader_reason reports this lookup.
  void* address = ::dlsym(handle_, name);
  if (address == nullptr) {
    throw std::system_error(std::make_error_code(std::errc::function_not_supported),
                            "module " + file_.string() + " lacks " + name + ": " + loader_reason());
  }
  return address;
}

}  // namespace brimvale::platform
