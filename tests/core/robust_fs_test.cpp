/*
 * Exercises the robust file helpers: deletion that first moves an item to an internal trash name
 * in its folder and removes it in the background, whole-file writes with retries, copies and
 * moves, and the read-only and lock probes used to explain failures. Retries wait through a
 * FakeClock that records the milliseconds asked for, so tests compare the waiting pattern exactly.
 * Root ignores permission bits, so tests that need a refusal prepare entries as root and run the
 * operation as nobody in a child process. Background removals are awaited in TearDown and wherever
 * a test checks the final listing.
 */
#include "fs/robust_fs.h"
#include "errors/command_error.h"
#include "fs/paths.h"
#include "fs/robust_write.h"
#include "game_folders_process_helpers.h"
#include "game_folders_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace brimvale::testing {
namespace {

class RobustFs : public ::testing::Test {
protected:
  // Every test starts from a fresh game folder, and addons is its Interface/AddOns folder.
  void SetUp() override { addons = make_game(tmp.path()) / "Interface" / "AddOns"; }
  // Waits so that no background removal is still running when tmp deletes the folder.
  void TearDown() override { wait_for_trash_removals(); }

  // What a listing made for the page shows.
  std::vector<std::string> visible(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (!paths::is_internal_entry_name(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Lists internal entries too, which is how tests prove that no trash or temp file is left.
  std::vector<std::string> everything(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder tmp;
  fs::path addons;
  test::FakeClock clock;  // records the waits between retries
};

// lstat with the file-type bits masked off keeps the permission, set-id and sticky bits. A link
// reports its own mode.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST_F(RobustFs, DeletionLeavesNothingVisibleAndSweepsOldTrash) {
  make_addon(addons, "Bagger");
  write_text(addons / "Bagger" / "Locale" / "enUS.lua", "x");
  // A read-only file and a read-only subfolder must not stop the deletion.
  fs::permissions(addons / "Bagger" / "Bagger.toc", fs::perms::owner_read);  // read-only file inside
  fs::permissions(addons / "Bagger" / "Locale", fs::perms::owner_read | fs::perms::owner_exec);
  make_addon(addons, "Clique");
  // A trash folder from an earlier run, which the next deletion in this folder is expected to
  // sweep.
  fs::create_directories(addons / ".__brimvale_trash__Old-1");  // left over from a crash
  write_text(addons / ".__brimvale_trash__Old-1" / "x.lua", "x");

  // The deletion succeeds without any retry, so no sleep is recorded.
  remove_path_robust(addons / "Bagger", clock);
  // Right away, even while the background removal may still run.
  EXPECT_EQ(visible(addons), std::vector<std::string>{"Clique"});
  wait_for_trash_removals();
  // Once the background work is done, both Bagger's trash and the old trash are gone.
  EXPECT_EQ(everything(addons), std::vector<std::string>{"Clique"});
  EXPECT_TRUE(clock.sleeps_ms().empty());

  // A missing path is not an error, and a single file is removed the same way as a folder.
  EXPECT_NO_THROW(remove_path_robust(addons / "Missing", clock));
  EXPECT_NO_THROW(remove_path_robust(addons / "Clique" / "Clique.toc", clock));
  wait_for_trash_removals();
  EXPECT_EQ(everything(addons / "Clique"), std::vector<std::string>{});
}

TEST_F(RobustFs, LinksInsideATreeAreRemovedNotFollowed) {
  const fs::path outside = tmp.path() / "Outside";
  write_text(outside / "keep.txt", "precious");
  // The mode is captured after this change, because removal must not touch a folder it only
  // reaches through a link.
  fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_exec);  // must stay exactly so
  const mode_t outside_mode = mode_of(outside);
  make_addon(addons, "Linked");
  fs::create_directory_symlink(outside, addons / "Linked" / "to-outside");
  fs::create_symlink(outside / "keep.txt", addons / "Linked" / "file-link");
  fs::create_directory_symlink(outside, addons / "TopLink");

  // Clearing attributes recursively must not follow the links inside either.
  clear_attributes(addons / "Linked", true);
  remove_path_robust(addons / "Linked", clock);
  // A link at the top level is removed as a link, and its target is left untouched.
  remove_path_robust(addons / "TopLink", clock);
  wait_for_trash_removals();

  EXPECT_EQ(everything(addons), std::vector<std::string>{});
  EXPECT_EQ(read_text(outside / "keep.txt"), "precious");
  EXPECT_EQ(mode_of(outside), outside_mode);
}

TEST_F(RobustFs, HostileNamesAreDeletedAlone) {
  const std::vector<std::string> names = {
      "a & b %PATH%", "quote\"d", "it's", "^caret|pipe<>", "\xff\xfe not utf8", std::string(250, 'L'), "-rf", "*"};
  make_addon(addons, "Neighbour");
  for (const auto& name : names) {
    fs::create_directories(addons / name / "sub");
    write_text(addons / name / "sub" / "f.lua", "x");
  }
  for (const auto& name : names) {
    // path_text gives a printable form of a name that may not be valid text.
    SCOPED_TRACE(paths::path_text(name));
    EXPECT_NO_THROW(remove_path_robust(addons / name, clock));
  }
  wait_for_trash_removals();
  EXPECT_EQ(everything(addons), std::vector<std::string>{"Neighbour"});
  // The neighbour's content is intact, so no name was widened into a pattern.
  EXPECT_EQ(read_text(addons / "Neighbour" / "Neighbour.toc"), "## Title: Neighbour\n");
}

TEST(TrashNames, NameTimeAndLengthLimit) {
  // A trash name is the prefix, the last path part, a hyphen and the millisecond stamp. A trailing
  // slash is ignored, and a last part that cannot be used as text becomes "item".
  EXPECT_EQ(trash_name_for("/g/AddOns/Bagger", 1700000000123), ".__brimvale_trash__Bagger-1700000000123");
  EXPECT_EQ(trash_name_for("/g/AddOns/Bagger/", 5), ".__brimvale_trash__Bagger-5");
  EXPECT_EQ(trash_name_for("/g/AddOns/\xff", 5), ".__brimvale_trash__item-5");
  std::string long_name;
  for (int i = 0; i < 120; ++i) long_name += "\xC3\xA9";  // 240 bytes of two-byte characters
  // Untrimmed, this name would be 19 prefix bytes, 240 name bytes and 14 for the hyphen and stamp,
  // 273 in all. So at least 18 bytes of the name must go to fit in 255.
  const std::string trash = trash_name_for("/g/" + long_name, 1700000000123);
  EXPECT_LE(trash.size(), 255u);
  // The cut keeps whole two-byte characters and the full stamp.
  EXPECT_TRUE(trash.ends_with("\xC3\xA9-1700000000123"));  // cut between characters
}

TEST(FileDiagnoses, LockOrPermissionErrorTable) {
  // These count as lock or permission trouble: access refused, busy or locked files, timeouts and
  // read-only file systems. A zero code, missing or existing paths, non-empty or directory errors
  // and plain I/O errors do not.
  for (int e : {EACCES, EPERM, EBUSY, ETXTBSY, EAGAIN, ETIMEDOUT, EROFS}) {
    EXPECT_TRUE(is_lock_or_permission_error(std::error_code(e, std::generic_category()))) << e;
  }
  for (int e : {0, ENOENT, EEXIST, ENOTEMPTY, EISDIR, EIO}) {
    EXPECT_FALSE(is_lock_or_permission_error(std::error_code(e, std::generic_category()))) << e;
  }
}

TEST_F(RobustFs, ReadOnlyMarkIsTheOwnerWriteBit) {
  write_text(addons / "ro.lua", "x");
  write_text(addons / "rw.lua", "x");
  fs::create_directories(addons / "RoDir");
  // Group and others may write, but the owner write bit alone decides.
  fs::permissions(addons / "ro.lua", fs::perms::owner_read | fs::perms::group_write | fs::perms::others_write);
  fs::permissions(addons / "RoDir", fs::perms::owner_read | fs::perms::owner_exec);
  fs::create_symlink(addons / "ro.lua", addons / "link");
  EXPECT_TRUE(is_marked_read_only(addons / "ro.lua"));
  EXPECT_TRUE(is_marked_read_only(addons / "RoDir"));
  EXPECT_FALSE(is_marked_read_only(addons / "rw.lua"));
  // A link is judged as itself, not by the read-only file it points to.
  EXPECT_FALSE(is_marked_read_only(addons / "link"));
  EXPECT_FALSE(is_marked_read_only(addons / "missing"));

  // The false flag clears this entry only.
  clear_attributes(addons / "ro.lua", false);
  EXPECT_FALSE(is_marked_read_only(addons / "ro.lua"));
}

TEST_F(RobustFs, LockedFileIsSeenWhileAnotherProcessHoldsIt) {
  write_text(addons / "Bagger.lua", "x");
  write_text(addons / "Free.lua", "x");
  // Both POSIX record locks and flock locks must be seen when a different process holds them.
  for (auto kind : {ChildLockHolder::Kind::Record, ChildLockHolder::Kind::Flock}) {
    {
      ChildLockHolder holder(addons / "Bagger.lua", kind);
      EXPECT_TRUE(is_file_locked(addons / "Bagger.lua"));
      EXPECT_FALSE(is_file_locked(addons / "Free.lua"));
    }
    // Leaving the holder's scope releases the lock, so the same file reads as free again.
    EXPECT_FALSE(is_file_locked(addons / "Bagger.lua"));
  }
  // A folder and a missing file are not reported as locked.
  EXPECT_FALSE(is_file_locked(addons));
  EXPECT_FALSE(is_file_locked(addons / "missing.lua"));
}

// When every attempt fails the error names the blocking item and why. Permission bits do not
// stop root, so the deletion runs as nobody in a child process on root-owned entries.
TEST_F(RobustFs, BlockedDeletionReportsTheBlocker) {
  if (!running_as_root()) GTEST_SKIP() << "needs root to prepare entries another user cannot delete";
  // The folder has no write bit for anyone, so nobody cannot remove its contents, and the error
  // must blame this on read-only.
  make_addon(addons, "ReadOnly");
  fs::permissions(addons / "ReadOnly", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  make_addon(addons, "Protected");
  write_text(addons / "Held.lua", "x");
  write_text(addons / "Plain.lua", "x");
  // Read and write for everyone, so neither file shows a read-only mark. Their failure, like
  // Protected's, is reported with blocker type unknown.
  fs::permissions(addons / "Held.lua", fs::perms(0666));
  fs::permissions(addons / "Plain.lua", fs::perms(0666));
  open_path_for_nobody(tmp.path(), addons);
  // A child process holds a record lock on Held.lua, which turns its failure into ELOCKED.
  ChildLockHolder holder(addons / "Held.lua", ChildLockHolder::Kind::Record);

  // Runs each deletion as nobody. Returns the thrown error's JSON followed by the recorded waits,
  // or "deleted" when nothing was thrown.
  auto attempt = [&](const std::string& name) {
    return run_as_nobody([&] {
      std::string waited;
      try {
        remove_path_robust(addons / name, clock);
      } catch (const CommandError& e) {
        for (auto w : clock.sleeps_ms()) waited += " " + std::to_string(w);
        return e.to_json().dump() + waited;
      }
      return std::string("deleted");
    });
  };
  const std::string a = addons.string();
  // Every blocked deletion records waits of 150, 200, 400 and 600 ms, 1350 ms in all, before
  // giving up.
  const std::string waits_text = " 150 200 400 600";
  EXPECT_EQ(attempt("ReadOnly"),
            nlohmann::ordered_json({{"code", "EPERM"},
                                    {"message", "Cannot delete " + a +
                                                    "/ReadOnly: the folder or a file inside it is read-only. Remove "
                                                    "the read-only attribute and retry."},
                                    {"path", a + "/ReadOnly"},
                                    {"blockerType", "read-only"}})
                    .dump() +
                waits_text);
  EXPECT_EQ(attempt("Held.lua"),
            nlohmann::ordered_json(
                {{"code", "ELOCKED"},
                 {"message", "Cannot delete " + a + "/Held.lua: the file is open or locked by another process."},
                 {"path", a + "/Held.lua"},
                 {"blockerType", "locked"}})
                    .dump() +
                waits_text);
  for (std::string name : {"Protected", "Plain.lua"}) {
    EXPECT_EQ(
        attempt(name),
        nlohmann::ordered_json({{"code", "EPERM"},
                                {"message", "Failed to delete " + a + "/" + name + ": permission denied or protected."},
                                {"path", a + "/" + name},
                                {"blockerType", "unknown"}})
                .dump() +
            waits_text);
  }
  // Nothing was lost on the way.
  EXPECT_EQ(read_text(addons / "ReadOnly" / "ReadOnly.toc"), "## Title: ReadOnly\n");
  EXPECT_EQ(read_text(addons / "Protected" / "Protected.toc"), "## Title: Protected\n");
  EXPECT_TRUE(fs::exists(addons / "Held.lua"));
}

// A write that is refused every time: four attempts, a pause after clearing attributes and a
// growing one before the next attempt, the temp-file route from the second attempt on.
TEST_F(RobustFs, RefusedWriteWaitsBetweenItsFourAttempts) {
  if (!running_as_root()) GTEST_SKIP() << "needs root to prepare a file another user cannot write";
  write_text(addons / "Bagger.lua", "kept");
  // With 0644 on a root-owned file, nobody can read it but not write it.
  fs::permissions(addons / "Bagger.lua", fs::perms(0644));
  open_path_for_nobody(tmp.path(), addons);
  const std::string outcome = run_as_nobody([&] {
    std::string text;
    try {
      // The write goes through the clock too, so its waits appear in the outcome.
      write_file_robust(addons / "Bagger.lua", "new", clock);
      text = "written";
    } catch (const CommandError& e) {
      text = e.code();
    }
    for (auto w : clock.sleeps_ms()) text += " " + std::to_string(w);
    return text;
  });
  // Read the waits in pairs: 100 then 150, 100 then 150, 100 then 300, 100 then 450. There is one
  // pair per attempt, ending in PERMISSION_DENIED.
  EXPECT_EQ(outcome, "PERMISSION_DENIED 100 150 100 150 100 300 100 450");
  // None of the failed attempts, including the temp-file route, changed the old content.
  EXPECT_EQ(read_text(addons / "Bagger.lua"), "kept");
  EXPECT_EQ(everything(addons), std::vector<std::string>{"Bagger.lua"}) << "no temp file is left";
}

// A crash or a full disk in the middle of a write must not leave a cut file: the new bytes go
// to a file beside the target that replaces it whole, with the target's permission bits.
TEST_F(RobustFs, WriteReplacesTheFileWholeAndKeepsItsPermissions) {
  const fs::path target = addons / "addon-grouping-wotlk-1.json";
  write_text(target, "old groups");
  fs::permissions(target, fs::perms(0600));
  // Opening the file before the write lets the test keep reading the old file through this
  // descriptor after the new one replaces it.
  const int before = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(before, 0);
  write_file_robust(target, "new groups", clock);
  char buffer[32] = {};
  const ssize_t n = ::pread(before, buffer, sizeof buffer, 0);
  ::close(before);
  // Reading the old bytes at offset 0 shows the old file was swapped out whole, not truncated and
  // rewritten in place.
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "old groups") << "the old file was not cut";
  EXPECT_EQ(read_text(target), "new groups");
  // The new file takes the target's 0600 rather than a default mode.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask, fs::perms(0600));
  EXPECT_EQ(everything(addons), std::vector<std::string>{"addon-grouping-wotlk-1.json"}) << "no temp file is left";
}

TEST_F(RobustFs, CopyTreeSkipsLinksAndReplacesTheDestination) {
  const fs::path outside = tmp.path() / "Outside";
  write_text(outside / "secret.txt", "s");
  make_addon(addons, "Src");
  write_text(addons / "Src" / "deep" / "er" / "x.lua", "deep");
  // A link inside the source tree must not be copied, so Outside's file cannot reach Dst.
  fs::create_directory_symlink(outside, addons / "Src" / "out");
  // An existing destination holding a file the source lacks, which the copy must remove.
  write_text(addons / "Dst" / "stale.lua", "old");

  copy_path(addons / "Src", addons / "Dst", clock);
  EXPECT_EQ(read_text(addons / "Dst" / "deep" / "er" / "x.lua"), "deep");
  EXPECT_FALSE(fs::exists(fs::symlink_status(addons / "Dst" / "out")));
  EXPECT_FALSE(fs::exists(addons / "Dst" / "stale.lua"));

  // A link given as the source itself is copied as a link.
  copy_path(addons / "Src" / "out", addons / "LinkCopy", clock);  // a link is copied as a link
  EXPECT_TRUE(fs::is_symlink(addons / "LinkCopy"));
  // Missing parent folders of the destination are created.
  copy_path(addons / "Src" / "Src.toc", addons / "New" / "Copy.toc", clock);
  EXPECT_EQ(read_text(addons / "New" / "Copy.toc"), "## Title: Src\n");
  // The destination spells the source folder with a doubled slash, a dot and a trailing slash. The
  // copy must not harm the source, whose file still reads the same.
  EXPECT_NO_THROW(copy_path(addons / "Src", paths::from_text(addons.string() + "//./Src/"), clock));
  EXPECT_EQ(read_text(addons / "Src" / "Src.toc"), "## Title: Src\n");
}

TEST_F(RobustFs, CopyRefusesMissingSourcesAndCopiesIntoThemselves) {
  auto failure = [](auto&& f) -> std::string {
    try {
      f();
    } catch (const CommandError& e) {
      return e.code() + " " + e.message();
    }
    return "ok";
  };
  const std::string a = addons.string();
  // A missing source fails with NOT_FOUND, naming the path.
  EXPECT_EQ(failure([&] { copy_path(addons / "Nope", addons / "X", clock); }),
            "NOT_FOUND Source path does not exist: " + a + "/Nope");
  make_addon(addons, "Src");
  // A destination inside the source is refused as IO_ERROR before anything is created.
  EXPECT_EQ(failure([&] { copy_path(addons / "Src", addons / "Src" / "Inner", clock); }),
            "IO_ERROR Cannot copy " + a + "/Src into itself.");
  EXPECT_FALSE(fs::exists(addons / "Src" / "Inner"));
}

TEST_F(RobustFs, MoveFallsBackToCopyAcrossFileSystems) {
  const fs::path shm = "/dev/shm";
  struct stat a {
  }, b{};
  // Compares device numbers. The test only means something when /dev/shm is on a different file
  // system from the temp folder.
  if (::stat(shm.c_str(), &a) != 0 || ::stat(tmp.path().c_str(), &b) != 0 || a.st_dev == b.st_dev) {
    GTEST_SKIP() << "no second file system to move across";
  }
  // The process id keeps parallel runs from sharing a folder.
  const fs::path source = shm / ("brimvale-move-" + std::to_string(::getpid()));
  write_text(source / "Bagger" / "Bagger.toc", "t");
  // A rename cannot cross file systems, so the move has to copy and then delete the source, which
  // happens in the background.
  move_dir_with_retry(source / "Bagger", addons / "Bagger", clock);
  wait_for_trash_removals();
  EXPECT_EQ(read_text(addons / "Bagger" / "Bagger.toc"), "t");
  EXPECT_EQ(everything(source), std::vector<std::string>{});
  // Removes the parent made in /dev/shm, which lies outside the fixture's temporary folder.
  fs::remove_all(source);
}

}  // namespace
}  // namespace brimvale::testing
