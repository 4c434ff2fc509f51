/*
 * Holds a quit request until the window module installs a way to carry it out, and loads that
 * module's entry point, turning a load failure into a message for the user.
 */
#include "shell/window_module.h"

#include "platform/module_loader.h"

#include <stdexcept>
#include <system_error>

namespace brimvale::shell {

void DesktopQuit::set_handler(std::function<void()> quit) {
  std::function<void()> now;
  {
    std::lock_guard lock(mutex_);
    quit_ = std::move(quit);
    // When a request came first, the new handler runs at once; handlers run outside the lock, so
    // they may call back into this object.
    if (requested_ && quit_) now = quit_;
  }
  if (now) now();
}

void DesktopQuit::request() {
  std::function<void()> now;
  {
    std::lock_guard lock(mutex_);
    // requested_ is never reset, so a handler installed later still runs.
    requested_ = true;
    now = quit_;
  }
  if (now) now();
}

RunDesktopEntry load_window_module(const std::filesystem::path& folder) {
  try {
    // Never unloaded (GTK cannot be), so the entry stays valid after `module` goes.
    const auto module = platform::LoadedModule::open(folder / kWindowModuleFile);
    return reinterpret_cast<RunDesktopEntry>(module.symbol(kWindowEntrySymbol));
  } catch (const std::system_error& e) {
    throw std::runtime_error(std::string("The window cannot open: ") + e.what() +
                             ". Reinstall the program, or start it with --serve to use it in a web browser.");
  }
}

}  // namespace brimvale::shell
