#pragma once
// Shared fixtures of the game-folder tests: a private temp folder (HOME and XDG folders
// point into it), tiny game installations, and the app driven through the dispatcher.
#include "app/app_context.h"
#include "app/command_registry.h"
#include "bridge/dispatcher.h"
#include "fake_clock.h"
#include "json_compare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace brimvale::testing {

namespace fs = std::filesystem;

class TempFolder {
public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "brimvale-gf-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    // Leave nothing read-only behind so the clean-up itself cannot fail.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }

private:
  fs::path path_;
};

inline void write_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << text;
}

inline std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// <base>/<name> with Data, WTF, Interface/AddOns and the client Wow.exe.
inline fs::path make_game(const fs::path& base, const std::string& name = "WoW") {
  const fs::path root = base / name;
  fs::create_directories(root / "Data");
  fs::create_directories(root / "WTF");
  fs::create_directories(root / "Interface" / "AddOns");
  write_text(root / "Wow.exe", "MZ");
  return root;
}

// An addon folder with one file.
inline fs::path make_addon(const fs::path& addons, const std::string& name) {
  write_text(addons / name / (name + ".toc"), "## Title: " + name + "\n");
  return addons / name;
}

// Environment and app for command tests: HOME and the XDG folders point into the temp folder;
// the app runs on `clock`.
class GameFolderApp : public ::testing::Test {
protected:
  void SetUp() override {
    ::setenv("HOME", (tmp.path() / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (tmp.path() / "home" / "xdg-data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (tmp.path() / "home" / "xdg-config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (tmp.path() / "home" / "xdg-cache").c_str(), 1);
    ::unsetenv("BRIMVALE_CONFIG");
    app = std::make_unique<AppContext>(BuildConfig::load(), clock);
    table = std::make_unique<CommandTable>(build_command_table(*app));
    dispatcher = std::make_unique<Dispatcher>(*table, 2);
  }
  void TearDown() override {
    dispatcher.reset();
    table.reset();
    app.reset();
  }

  Reply call(const std::string& name, nlohmann::json args) {
    return dispatcher->invoke_and_wait(name, std::move(args));
  }

  // The result of a call that must succeed.
  nlohmann::ordered_json ok(const std::string& name, nlohmann::json args) {
    Reply r = call(name, std::move(args));
    EXPECT_EQ(r.kind, Reply::Kind::Ok) << name << ": " << r.to_json_text();
    return r.value;
  }

  // The command-error object of a call that must fail.
  nlohmann::ordered_json error(const std::string& name, nlohmann::json args) {
    Reply r = call(name, std::move(args));
    EXPECT_EQ(r.kind, Reply::Kind::Error) << name << ": " << r.to_json_text();
    return r.value;
  }

  fs::path user_data_dir() const { return tmp.path() / "home" / "xdg-data" / "com.brimvale.app"; }

  TempFolder tmp;
  test::FakeClock clock;
  std::unique_ptr<AppContext> app;
  std::unique_ptr<CommandTable> table;
  std::unique_ptr<Dispatcher> dispatcher;
};

}  // namespace brimvale::testing
