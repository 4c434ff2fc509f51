/*
 * Exercises the addon undo commands end to end: staging AddOns folders into a batch under
 * Interface/.brimvale-undo, restoring or purging a batch, and purging stale batches against a keep
 * list. Each test builds a game folder, calls commands by name with JSON arguments through ok and
 * error, and checks both the answer and what is left on disk. The fixture's clock is set and
 * advanced by hand. Tests wait for pending trash removals before they list a folder that a command
 * has emptied.
 */
#include "addons/addon_undo.h"
#include "errors/command_error.h"
#include "fs/robust_fs.h"
#include "game_folders_process_helpers.h"
#include "game_folders_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace brimvale::testing {
namespace {

using json = nlohmann::ordered_json;  // key order is part of the answer

// The game folder lives in a temp directory, and the undo root sits beside AddOns, under
// Interface.
class AddonUndoCommands : public GameFolderApp {
protected:
  void SetUp() override {
    GameFolderApp::SetUp();
    // A fixed clock start, so undo ids begin with 1700000000000 and later advances give exact
    // batch ages.
    clock.set_unix_time_ms(1700000000000);
    game = make_game(tmp.path());
    addons = game / "Interface" / "AddOns";
    undo_root = game / "Interface" / ".brimvale-undo";
  }
  void TearDown() override {
    wait_for_trash_removals();
    GameFolderApp::TearDown();
  }

  // Sorted names of a folder's entries; a missing folder gives an empty list, because an error
  // just ends the loop.
  std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string stage(std::vector<std::string> names) {
    return ok("stage_addon_folders_for_undo", {{"addonsDir", addons.string()}, {"folderNames", names}})["undoId"];
  }

  fs::path game, addons, undo_root;
};

TEST_F(AddonUndoCommands, StagingMovesOnlySafeExistingFolders) {
  make_addon(addons, "Bagger");
  fs::create_directories(addons / ".git");
  fs::create_directories(game / "Interface" / "x");  // what ../x would reach

  // Duplicates count once, and a dot name, a path with a separator and a missing folder are
  // dropped without failing the call.
  const auto result =
      ok("stage_addon_folders_for_undo",
         {{"addonsDir", addons.string()}, {"folderNames", {"Bagger", "Bagger", ".git", "../x", "Missing"}}});
  const std::string id = result["undoId"];
  // An id is the staging time in ms, a dash and eight hex digits.
  EXPECT_TRUE(std::regex_match(id, std::regex("1700000000000-[0-9a-f]{8}"))) << id;
  EXPECT_EQ(result["folders"], json::array({"Bagger"}));
  EXPECT_EQ(names_in(addons), std::vector<std::string>{".git"});
  EXPECT_EQ(read_text(undo_root / id / "Bagger" / "Bagger.toc"), "## Title: Bagger\n");
  EXPECT_TRUE(fs::exists(game / "Interface" / "x"));
}

TEST_F(AddonUndoCommands, StagingErrorsLeaveNoBatch) {
  // When only missing folders are named, the answer is NOT_FOUND and the undo root is left with no
  // batch.
  auto err = error("stage_addon_folders_for_undo", {{"addonsDir", addons.string()}, {"folderNames", {"Gone", "Lost"}}});
  EXPECT_EQ(err, json({{"code", "NOT_FOUND"}, {"message", "No addon folders were found to delete"}}));
  wait_for_trash_removals();
  EXPECT_EQ(names_in(undo_root), std::vector<std::string>{});

  // Names that are all invalid get a different code from names that are only missing.
  err = error("stage_addon_folders_for_undo",
              {{"addonsDir", addons.string()}, {"folderNames", {"..", ".hidden", "a/b", "", "a\\b"}}});
  EXPECT_EQ(err, json({{"code", "INVALID_FOLDERS"}, {"message", "No valid addon folders to stage"}}));

  // Only the AddOns folder itself is accepted: a folder inside it, a misspelled name, a path
  // outside the known roots and a relative path are all refused.
  const std::vector<std::pair<std::string, std::string>> bad_dirs = {
      {(game / "Interface" / "AddOns" / "Bagger").string(), "Invalid AddOns directory"},
      {(game / "Interface" / "AddOnz").string(), "Invalid AddOns directory"},
      {"/nowhere/Interface/AddOns", "Path is outside the WoW installation and application data directories."},
      {"Interface/AddOns", "Path must be an absolute path."},
  };
  for (const auto& [dir, message] : bad_dirs) {
    SCOPED_TRACE(dir);
    EXPECT_EQ(error("stage_addon_folders_for_undo", {{"addonsDir", dir}, {"folderNames", {"Bagger"}}}),
              json({{"code", "INVALID_PATH"}, {"message", message}}));
  }
}

TEST_F(AddonUndoCommands, RestoreSkipsFoldersInstalledAgain) {
  make_addon(addons, "Bagger");
  make_addon(addons, "Clique");
  const std::string id = stage({"Bagger", "Clique"});
  // Bagger is back in AddOns, so restoring it would overwrite the newer install.
  write_text(addons / "Bagger" / "Bagger.toc", "reinstalled");

  const auto result = ok("restore_staged_addon_folders", {{"addonsDir", addons.string()}, {"undoId", id}});
  EXPECT_EQ(result, json({{"restored", {"Clique"}}, {"skipped", {"Bagger"}}}));
  EXPECT_EQ(read_text(addons / "Bagger" / "Bagger.toc"), "reinstalled");
  EXPECT_EQ(read_text(addons / "Clique" / "Clique.toc"), "## Title: Clique\n");
  wait_for_trash_removals();
  // A restore removes its batch even when some folders were skipped.
  EXPECT_EQ(names_in(undo_root), std::vector<std::string>{});

  // The batch is gone now: a second restore finds nothing.
  EXPECT_EQ(ok("restore_staged_addon_folders", {{"addonsDir", addons.string()}, {"undoId", id}}),
            json({{"restored", json::array()}, {"skipped", json::array()}}));
}

TEST_F(AddonUndoCommands, HostileUndoIdsTouchNothing) {
  fs::create_directories(game / "Interface" / "x");
  make_addon(addons, "Bagger");
  const std::string id = stage({"Bagger"});
  // Traversal, an empty id, 65 characters, a separator, a space and a wrong joiner are all refused
  // by their format.
  for (const std::string& bad :
       std::vector<std::string>{"../x", "..", "", std::string(65, 'a'), "a/b", "a b", "1700000000000_x"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(error("restore_staged_addon_folders", {{"addonsDir", addons.string()}, {"undoId", bad}}),
              json({{"code", "INVALID_UNDO_ID"}, {"message", "Invalid undo id"}}));
    // Purge answers null for a bad id rather than an error.
    EXPECT_EQ(ok("purge_staged_addon_folders", {{"addonsDir", addons.string()}, {"undoId", bad}}), nullptr);
  }
  EXPECT_TRUE(fs::exists(game / "Interface" / "x"));
  EXPECT_TRUE(fs::exists(undo_root / id / "Bagger"));

  EXPECT_EQ(ok("purge_staged_addon_folders", {{"addonsDir", addons.string()}, {"undoId", id}}), nullptr);
  wait_for_trash_removals();
  EXPECT_EQ(names_in(undo_root), std::vector<std::string>{});
}

TEST_F(AddonUndoCommands, KeptBatchSurvivesUntilStale) {
  make_addon(addons, "Bagger");
  make_addon(addons, "Clique");
  const std::string kept = stage({"Bagger"});
  const std::string dropped = stage({"Clique"});
  fs::create_directories(undo_root / "no-number");  // kept by name only: no age to read
  write_text(undo_root / "stray.txt", "files are not batches");

  clock.advance(std::chrono::milliseconds(5000));
  // At 5 s the batch that is not kept is removed, the kept one stays, and ../x in keepIds does no
  // harm.
  ok("purge_stale_addon_undo", {{"addonsDir", addons.string()}, {"keepIds", {kept, "no-number", "../x"}}});
  wait_for_trash_removals();
  EXPECT_EQ(names_in(undo_root), (std::vector<std::string>{kept, "no-number", "stray.txt"}));

  clock.advance(std::chrono::milliseconds(26000));  // 31 s after staging
  // A kept batch goes once it is old enough, while no-number, which has no age, stays.
  ok("purge_stale_addon_undo", {{"addonsDir", addons.string()}, {"keepIds", {kept, "no-number"}}});
  wait_for_trash_removals();
  EXPECT_EQ(names_in(undo_root), (std::vector<std::string>{"no-number", "stray.txt"}));

  // A null keep list keeps nothing, and plain files in the undo root are never touched.
  ok("purge_stale_addon_undo", {{"addonsDir", addons.string()}, {"keepIds", nullptr}});
  wait_for_trash_removals();
  EXPECT_EQ(names_in(undo_root), std::vector<std::string>{"stray.txt"});
  (void)dropped;
}

TEST_F(AddonUndoCommands, PurgeWithoutUndoRootIsQuiet) {
  // Without an undo root the purge answers null and does not create one.
  EXPECT_EQ(ok("purge_stale_addon_undo", {{"addonsDir", addons.string()}}), nullptr);
  EXPECT_FALSE(fs::exists(undo_root));
}

// A move that fails half-way puts every folder already moved back. Root is not stopped by
// permission bits, so the staging runs as nobody against a folder it cannot read.
TEST_F(AddonUndoCommands, FailedStagingRollsBack) {
  if (!running_as_root()) GTEST_SKIP() << "needs root to prepare a folder another user cannot read";
  make_addon(addons, "Alpha");
  make_addon(addons, "Beta");
  write_text(addons / "Beta" / "secret.lua", "x");
  // The file still belongs to root and only its owner may read it, so nobody can stage Alpha but
  // not Beta.
  fs::permissions(addons / "Beta" / "secret.lua", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(undo_root);
  fs::create_directories(user_data_dir());
  // Nobody is given Alpha, the undo root and AddOns, so its moves among them are allowed.
  for (const auto& dir : {addons / "Alpha", undo_root, addons}) {
    ::chown(dir.c_str(), kNobodyId, kNobodyId);
  }
  ::chown((addons / "Alpha" / "Alpha.toc").c_str(), kNobodyId, kNobodyId);
  open_path_for_nobody(tmp.path(), addons);
  open_path_for_nobody(tmp.path(), user_data_dir());

  const std::string outcome = run_as_nobody([&] {
    std::string code = "staged";
    try {
      // Alpha is handled before Beta, so the failure comes after one folder has already moved.
      app->addon_undo.stage(addons.string(), {"Alpha", "Beta"});
    } catch (const CommandError& e) {
      code = e.code();
    }
    wait_for_trash_removals();  // the child ends right after this
    return code;
  });
  EXPECT_EQ(outcome, "PERMISSION_DENIED");
  wait_for_trash_removals();
  // Alpha is back with its content, and no batch is left behind.
  EXPECT_EQ(names_in(addons), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(read_text(addons / "Alpha" / "Alpha.toc"), "## Title: Alpha\n");
  EXPECT_EQ(names_in(undo_root), std::vector<std::string>{});
}

}  // namespace
}  // namespace brimvale::testing
