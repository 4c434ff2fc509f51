/*
 * Tests the settings commands that keep a small JSON state file in the data folder, calling them
 * through the fixture's ok and error helpers. Reads fall back to defaults without creating the
 * file. A save writes every known key in a fixed order and drops unknown keys. A file with
 * duplicate keys, wrong types, broken JSON or a non-object root makes every read and write fail
 * with IO_ERROR, and the file is left untouched. The last test calls the atomic file writer
 * directly.
 */
#include "errors/command_error.h"
#include "test_support.h"

#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

namespace brimvale::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class SettingsTest : public AppFixture {
protected:
  // Location of the settings file inside the fixture's data folder; both the commands and the
  // assertions use this path.
  fs::path state_file() const { return data_dir() / "state.json"; }
};

TEST_F(SettingsTest, DefaultsWithoutAFileAndNothingIsWritten) {
  // The language defaults to JSON null and dev mode to disabled. These reads must not create the
  // file, which is checked next.
  EXPECT_EQ(ok("get_app_language"), nullptr);
  EXPECT_EQ(ok("get_dev_mode").dump(), R"({"enabled":false})");
  EXPECT_FALSE(fs::exists(state_file()));
  EXPECT_EQ(ok("check_guest_mode").dump(), R"({"success":true,"isGuest":false})");
}

TEST_F(SettingsTest, LanguageIsStoredExactlyAndOnlySupportedCodesAreAccepted) {
  EXPECT_EQ(ok("set_app_language", {{"language", "zh-cn"}}), "zh-cn");
  EXPECT_EQ(ok("get_app_language"), "zh-cn");
  // Matching is exact: upper case, a leading or trailing space, an empty code and an unknown code
  // are all refused. The message repeats the input unchanged.
  for (const char* bad : {"ZH-CN", " en", "en ", "", "xx"}) {
    auto e = error("set_app_language", {{"language", bad}});
    EXPECT_EQ(e["code"], "IO_ERROR");
    EXPECT_EQ(e["message"], std::string("Unsupported language: ") + bad);
  }
  // A refused set leaves the stored language as it was.
  EXPECT_EQ(ok("get_app_language"), "zh-cn");
}

TEST_F(SettingsTest, SavedFileHasAllKeysInOrderTwoSpaceIndentNoTrailingNewline) {
  // The file holds an unknown key. The next save drops it and writes all five known keys, with the
  // ones not in the file at their defaults.
  write_text(state_file(), R"({"devMode": true, "unknown": [1]})");
  EXPECT_EQ(ok("get_dev_mode").dump(), R"({"enabled":true})");
  ok("set_app_language", {{"language", "de"}});
  EXPECT_EQ(read_text(state_file()),
            "{\n  \"guestMode\": false,\n  \"authBackendUrl\": null,\n  \"devMode\": true,\n"
            "  \"language\": \"de\",\n  \"setupCompleted\": false\n}");
}

TEST_F(SettingsTest, CorruptFilesFailEveryLoadAndAreNeverOverwritten) {
  struct Case {
    const char* text;
    const char* in_message;
  };
  // in_message is a substring the error message must contain. It is empty where any message is
  // accepted, because find("") returns 0 rather than npos.
  const Case cases[] = {
      {R"({"devMode": true, "devMode": false})", "devMode"},
      {R"({"devMode": "yes"})", "devMode"},
      {R"({"language": 5})", "language"},
      {"{not json", ""},
      {"", ""},
      {"[]", ""},
  };
  for (const auto& c : cases) {
    write_text(state_file(), c.text);
    for (const char* cmd : {"get_app_language", "get_dev_mode", "check_guest_mode"}) {
      auto e = error(cmd);
      EXPECT_EQ(e["code"], "IO_ERROR") << c.text;
      EXPECT_NE(e["message"].get<std::string>().find(c.in_message), std::string::npos) << e;
    }
    // Writes load the file first, so they fail too. The file must stay byte for byte as written.
    error("set_app_language", {{"language", "en"}});
    error("set_dev_mode", {{"enabled", true}});
    EXPECT_EQ(read_text(state_file()), c.text);
  }
}

TEST_F(SettingsTest, TurningDevModeOffDeletesTheLog) {
  ok("set_dev_mode", {{"enabled", true}});
  ok("write_dev_log", {{"level", "info"}, {"message", "hello"}});
  ASSERT_TRUE(fs::exists(data_dir() / "dev-mode.log"));
  EXPECT_EQ(ok("set_dev_mode", {{"enabled", false}}).dump(), R"({"enabled":false})");
  EXPECT_FALSE(fs::exists(data_dir() / "dev-mode.log"));
}

TEST_F(SettingsTest, PublicConfigIgnoresTheStateFileAndPathIsTheDataDir) {
  const auto before = ok("get_public_config");
  ok("set_guest_mode", {{"isGuest", true}});
  EXPECT_EQ(ok("get_public_config"), before);
  EXPECT_EQ(before["backendUrl"], app_->config.backend_url);
  EXPECT_EQ(ok("get_user_data_path"), data_dir().string());
}

TEST_F(SettingsTest, AReadOnlyDataFolderGivesAnErrorAndKeepsTheOldFile) {
  // Permission bits do not stop root, so as root the save would succeed and the test would prove
  // nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  ok("set_app_language", {{"language", "fr"}});
  const auto before = read_text(state_file());
  // Without write permission on the folder, no new entry can be created in it, so the next save
  // must fail with PERMISSION_DENIED.
  fs::permissions(data_dir(), fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_EQ(error("set_app_language", {{"language", "pl"}})["code"], "PERMISSION_DENIED");
  // Write permission is restored right after the attempt, before the file is compared.
  fs::permissions(data_dir(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(read_text(state_file()), before);
}

TEST(AtomicWrite, AFailedReplaceKeepsTheTargetAndLeavesNoTempFile) {
  TempDir dir;
  const auto target = dir.path() / "state.json";
  fs::create_directories(target / "occupied");  // rename over a non-empty folder fails
  EXPECT_THROW(platform::write_file_atomic(target, "{}"), std::system_error);
  EXPECT_TRUE(fs::is_directory(target / "occupied"));
  // Only the occupied target folder remains in dir, so the temporary file was removed after the
  // rename failed.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  fs::remove_all(target);
  // Once the path is free, a second write replaces the first one's content.
  platform::write_file_atomic(target, "one");
  platform::write_file_atomic(target, "two");
  EXPECT_EQ(read_text(target), "two");
}

}  // namespace
}  // namespace brimvale::test
