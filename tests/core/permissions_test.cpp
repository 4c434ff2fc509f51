/*
 * Drives the AddOns permission commands through the fixture's ok and error helpers and checks both
 * their JSON replies and what they leave on disk. Each test works in a game folder made by
 * make_game under the fixture's temporary folder, with addons pointing at its Interface/AddOns
 * folder. Tests that need to see a refusal, or that change owners, run only as root and hand the
 * work to the nobody user through the process helpers. The repair tests set USER to choose whom
 * access is granted to, so SetUp saves that variable and TearDown puts it back.
 */
#include "fs/permissions.h"
#include "errors/command_error.h"
#include "game_folders_process_helpers.h"
#include "game_folders_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

namespace brimvale::testing {
namespace {

using json = nlohmann::ordered_json;  // key order is part of the answer

// Uses lstat, so a link is described itself rather than its target. The value-initialised struct
// means a path that cannot be read comes back as all zeros.
struct stat stat_of(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st;
}

class Permissions : public GameFolderApp {
protected:
  void SetUp() override {
    GameFolderApp::SetUp();
    // The repair tests overwrite or unset USER, and keeping the old value here lets TearDown
    // restore the environment for later tests.
    if (const char* user = std::getenv("USER")) saved_user = user;
    game = make_game(tmp.path());
    addons = game / "Interface" / "AddOns";
  }
  void TearDown() override {
    // Restores USER before the base TearDown, matching whichever set or unset state SetUp found.
    if (saved_user) {
      ::setenv("USER", saved_user->c_str(), 1);
    } else {
      ::unsetenv("USER");
    }
    GameFolderApp::TearDown();
  }

  // Sorted so that comparisons with expected lists do not depend on directory order.
  std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::optional<std::string> saved_user;
  fs::path game, addons;
};

TEST_F(Permissions, WriteTestCreatesAddOnsAndSweepsLeftovers) {
  // This folder holds only WTF, so the check has to create Interface/AddOns itself and leave it
  // empty after its test write.
  fs::create_directories(tmp.path() / "Fresh" / "WTF");
  EXPECT_EQ(ok("check_addons_folder_writable", {{"gameDir", (tmp.path() / "Fresh").string()}}),
            json({{"writable", true}, {"error", nullptr}}));
  EXPECT_EQ(names_in(tmp.path() / "Fresh" / "Interface" / "AddOns"), std::vector<std::string>{});

  make_addon(addons, "Bagger");
  // Leftovers whose names carry the full write-test prefix, with or without a number after it, are
  // swept. The name missing its last letter must survive.
  write_text(addons / ".__brimvale_writetest_1699999999999", "write-test");
  write_text(addons / ".__brimvale_writetest_", "write-test");
  write_text(addons / ".__brimvale_writetes", "not ours");
  EXPECT_EQ(ok("check_addons_folder_writable", {{"gameDir", game.string()}}),
            json({{"writable", true}, {"error", nullptr}}));
  EXPECT_EQ(names_in(addons), (std::vector<std::string>{".__brimvale_writetes", "Bagger"}));
}

TEST_F(Permissions, ReadOnlyAddOnsIsAnAnswerNotAnError) {
  write_text(addons / ".__brimvale_writetest_1", "left over");
  // With only read and search for the owner, the check answers writable false with a message
  // naming the folder. The failure is part of the reply, not a command error.
  fs::permissions(addons, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(ok("check_addons_folder_writable", {{"gameDir", game.string()}}),
            json({{"writable", false}, {"error", "AddOns folder is read-only (" + addons.string() + ")"}}));
  // Write access is given back only so the folder can be listed and removed. The leftover still
  // being there shows that a read-only folder gets no sweep.
  fs::permissions(addons, fs::perms::owner_all);
  EXPECT_EQ(names_in(addons), std::vector<std::string>{".__brimvale_writetest_1"});  // nothing was done
}

TEST_F(Permissions, FailedWriteReportsTheSystemText) {
  // Root passes permission bits, so the refusal can only be seen by running the check as nobody
  // against a folder prepared by root.
  if (!running_as_root()) GTEST_SKIP() << "needs root to prepare a folder another user cannot write";
  open_path_for_nobody(tmp.path(), addons);
  const std::string outcome = run_as_nobody([&] {
    // Called directly rather than through the command table, so the writable flag and error text
    // are read without any JSON.
    const auto r = addons_write_test(game, clock);
    return std::string(r.writable ? "writable" : "refused") + ": " + r.error.value_or("");
  });
  // The error carries the system's message followed by the errno in parentheses, 13 being EACCES,
  // and the refused attempt leaves no file behind.
  EXPECT_EQ(outcome, "refused: Permission denied (os error 13)");
  EXPECT_EQ(names_in(addons), std::vector<std::string>{});
}

TEST_F(Permissions, PathChecks) {
  const std::string outside = "Path is outside the WoW installation and application data directories.";
  const std::string not_game = "Path is not inside a World of Warcraft installation.";
  fs::create_directories(user_data_dir() / "stuff");
  struct Case {
    std::string command, key, path, message;
  };
  // Each command checks its path before doing anything. A folder under the app's data directory
  // passes the location rule but is not a game folder. Paths elsewhere, a path that climbs out
  // with "..", and a URL are each refused with their own message.
  const std::vector<Case> cases = {
      {"fix_addons_folder_permissions", "gameDir", (user_data_dir() / "stuff").string(), not_game},
      {"check_addons_folder_writable", "gameDir", (user_data_dir() / "stuff").string(), not_game},
      {"fix_addons_folder_permissions", "gameDir", "/nowhere/WoW", outside},
      {"detect_locked_files", "folderPath", "/etc", outside},
      {"fix_file_permissions", "filePath", "/etc/passwd", outside},
      {"force_fix_permissions", "folderPath", (game / ".." / ".." / "x").string(), outside},
      {"force_fix_permissions", "folderPath", "https://example.com/x", "URL paths are not allowed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.path);
    EXPECT_EQ(error(c.command, {{c.key, c.path}}), json({{"code", "INVALID_PATH"}, {"message", c.message}}));
  }
  // Nothing was created under the refused data folder, so the path check came before any write
  // test.
  EXPECT_FALSE(fs::exists(user_data_dir() / "stuff" / "Interface"));
}

TEST_F(Permissions, LockedFilesAreListed) {
  write_text(addons / "Bagger" / "Bagger.lua", "x");
  write_text(addons / "Bagger" / "Free.lua", "x");
  fs::create_directories(addons / "Bagger" / "Sub");
  // A child process holds a record lock on Bagger.lua. Free.lua and the Sub folder are not listed,
  // so only locked files appear, named relative to the folder.
  ChildLockHolder holder(addons / "Bagger" / "Bagger.lua", ChildLockHolder::Kind::Record);
  EXPECT_EQ(ok("detect_locked_files", {{"folderPath", (addons / "Bagger").string()}}), json({"Bagger.lua"}));
  // A missing folder yields an empty list rather than an error.
  EXPECT_EQ(ok("detect_locked_files", {{"folderPath", (addons / "Missing").string()}}), json::array());
}

TEST(GrantUserName, OnlyPlainNamesPass) {
  // Each pair is a raw USER value and the name accepted from it. Surrounding spaces are trimmed,
  // and letters, digits, spaces, hyphens, dots and underscores pass. 64 characters is the longest
  // allowed. Other punctuation, bytes outside ASCII, only spaces, or no value at all give nullopt.
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
      {"alice", "alice"},
      {"  Alice Smith-2.x_y ", "Alice Smith-2.x_y"},
      {std::string(64, 'a'), std::string(64, 'a')},
      {std::string(65, 'a'), std::nullopt},
      {"evil:(x)", std::nullopt},
      {"a /grant b", std::nullopt},
      {"a&b", std::nullopt},
      {"%USERNAME%", std::nullopt},
      {"\xC3\xA9mile", std::nullopt},
      {"   ", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [raw, expected] : cases) {
    EXPECT_EQ(validated_grant_user_name(raw), expected) << raw.value_or("<unset>");
  }
}

TEST_F(Permissions, FileRepairClearsTheReadOnlyMark) {
  write_text(addons / "Bagger" / "Bagger.toc", "x");
  fs::permissions(addons / "Bagger" / "Bagger.toc", fs::perms::owner_read);
  fs::permissions(addons / "Bagger", fs::perms::owner_read | fs::perms::owner_exec);
  // The target is a folder, and it is made writable. The read-only file inside stays read-only
  // because this command does not descend.
  ok("fix_file_permissions", {{"filePath", (addons / "Bagger").string()}});
  EXPECT_TRUE(stat_of(addons / "Bagger").st_mode & S_IWUSR);
  EXPECT_FALSE(stat_of(addons / "Bagger" / "Bagger.toc").st_mode & S_IWUSR);  // not recursive
}

// Ownership changes need root; the repaired tree is prepared with a foreign owner.
TEST_F(Permissions, RepairTakesOwnershipGrantsOnlyValidUsersAndStaysInside) {
  if (!running_as_root()) GTEST_SKIP() << "needs root to give files a foreign owner";
  const uid_t foreign = 12345;
  const fs::path outside = tmp.path() / "Outside";
  write_text(outside / "keep.txt", "x");
  // The outside folder is made read-only, so any change made through the link below would show in
  // its mode.
  fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_exec);
  const auto outside_before = stat_of(outside);
  // Rebuilds the tree for each case: a read-only file in a read-only folder, plus a link to the
  // outside folder. The file, its folder and AddOns are given to the foreign uid with lchown.
  auto prepare = [&] {
    write_text(addons / "Bagger" / "Bagger.toc", "x");
    fs::create_directory_symlink(outside, addons / "Bagger" / "out");
    for (const auto& p : {addons / "Bagger" / "Bagger.toc", addons / "Bagger", addons}) {
      ::lchown(p.c_str(), foreign, foreign);
    }
    fs::permissions(addons / "Bagger" / "Bagger.toc", fs::perms::owner_read);
    fs::permissions(addons / "Bagger", fs::perms::owner_read | fs::perms::owner_exec);
  };
  auto owner = [&](const fs::path& p) { return stat_of(p).st_uid; };

  struct Case {
    std::optional<std::string> user;
    uid_t expected_owner;
  };
  // A valid USER makes the repair hand ownership to that user. An invalid name, or no USER at all,
  // leaves the taken ownership with the running process, uid 0 here.
  for (const auto& c : std::vector<Case>{{"nobody", kNobodyId}, {"nobody:(x)", 0}, {std::nullopt, 0}}) {
    SCOPED_TRACE(c.user.value_or("<unset>"));
    fs::remove_all(addons);
    prepare();
    if (c.user) {
      ::setenv("USER", c.user->c_str(), 1);
    } else {
      ::unsetenv("USER");
    }
    // Cleared so the recorded sleeps belong only to this case's repair.
    clock.clear_sleeps();
    EXPECT_EQ(ok("fix_addons_folder_permissions", {{"gameDir", game.string()}}),
              json({{"writable", true}, {"error", nullptr}}));
    // The repair sleeps exactly once, 500 ms, and does no other waiting.
    EXPECT_EQ(clock.sleeps_ms(), std::vector<long long>{500}) << "a pause before the write test";
    EXPECT_EQ(owner(addons), c.expected_owner);
    EXPECT_EQ(owner(addons / "Bagger" / "Bagger.toc"), c.expected_owner);
    EXPECT_TRUE(stat_of(addons / "Bagger" / "Bagger.toc").st_mode & S_IWUSR);
    EXPECT_TRUE(stat_of(addons / "Bagger").st_mode & S_IWUSR);
  }

  fs::remove_all(addons);
  prepare();
  // Force repair on Bagger alone: its file becomes root-owned while AddOns keeps the foreign
  // owner. The link out is not followed, so the outside folder and its file keep their owner and
  // mode.
  ok("force_fix_permissions", {{"folderPath", (addons / "Bagger").string()}});
  EXPECT_EQ(owner(addons / "Bagger" / "Bagger.toc"), 0u);
  EXPECT_EQ(owner(addons), foreign);  // only the given folder
  const auto outside_after = stat_of(outside);
  EXPECT_EQ(outside_after.st_uid, outside_before.st_uid);
  EXPECT_EQ(outside_after.st_mode, outside_before.st_mode);
  EXPECT_EQ(stat_of(outside / "keep.txt").st_uid, 0u);
}

}  // namespace
}  // namespace brimvale::testing
