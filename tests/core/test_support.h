#pragma once
#include "app/app_context.h"
#include "app/command_registry.h"
#include "bridge/dispatcher.h"
#include "fake_clock.h"
#include "json_compare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace brimvale::test {

// A private temp folder, removed (with write permission restored) when it goes away.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

// A whole application against a fresh home folder: HOME and the XDG folders point into a
// temp folder, so every test sees a new user with no settings. Its clock is `clock_`.
class AppFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Invokes a command exactly as the page does and waits for the answer.
  Reply call(const std::string& name, const nlohmann::json& args = nlohmann::json::object());
  // The result of a command that must succeed.
  nlohmann::ordered_json ok(const std::string& name, const nlohmann::json& args = nlohmann::json::object());
  // The command-error object of a command that must fail.
  nlohmann::ordered_json error(const std::string& name, const nlohmann::json& args = nlohmann::json::object());

  std::filesystem::path data_dir() const { return home_->path() / "xdg-data" / kAppIdentifier; }
  std::filesystem::path home() const { return home_->path(); }

  std::unique_ptr<TempDir> home_;
  FakeClock clock_;
  std::unique_ptr<AppContext> app_;
  std::unique_ptr<CommandTable> table_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

std::string read_text(const std::filesystem::path& path);
void write_text(const std::filesystem::path& path, const std::string& text);

}  // namespace brimvale::test
