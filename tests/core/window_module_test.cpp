// The window lives in a module loaded on demand; a broken install must say what is wrong.
#include "shell/window_module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace brimvale::shell {
namespace {

// Creates a unique folder under /tmp with mkdtemp and removes it with its contents on destruction.
// Errors during removal are ignored, so the destructor never throws.
struct TempFolder {
  TempFolder() {
    char tmpl[] = "/tmp/brimvale-module-test-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

TEST(WindowModule, ABrokenInstallGivesAClearErrorNamingTheModule) {
  struct Case {
    const char* what;
    void (*prepare)(const fs::path& module);
    const char* reason;
  };
  // Each failure message must contain the full module path, the case's reason and the '--serve'
  // alternative.
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, "is missing"},
      {"not a library", [](const fs::path& m) { std::ofstream(m) << "not a shared library"; }, "could not be loaded"},
      {"a library without the entry", [](const fs::path& m) { fs::copy_file(BRIMVALE_MODULE_WITHOUT_ENTRY, m); },
       "lacks brimvale_run_desktop"},
  };
  for (const auto& c : cases) {
    // A new folder per case keeps one case's module file from affecting the next.
    TempFolder folder;
    c.prepare(folder.path / kWindowModuleFile);
    try {
      load_window_module(folder.path);
      // Reached only when loading did not throw, which is itself the failure.
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find((folder.path / kWindowModuleFile).string()), std::string::npos) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
      EXPECT_NE(message.find("--serve"), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace brimvale::shell
