/*
 * Tests the setup backup commands. Export packs chosen folders of a game installation into a zip
 * whose last entry is metadata, and import unpacks such a zip into a target installation. The
 * fixture builds an installation in a temporary home, with links that lead outside it, and
 * attaches fake dialogs that answer the save prompt and an event recorder that collects progress
 * events. read_zip and tree let each test check archive entries and files on disk exactly,
 * including that failed, refused or killed operations leave old files in place and no scratch
 * folders behind.
 */
#include "fs/robust_fs.h"
#include "game_test_support.h"
#include "shell_test_support.h"
#include "test_support.h"
#include "zip_fixtures.h"

#include <zip.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <thread>

// The POSIX process environment, passed to the spawned child so it runs with the same environment
// as the test.
extern char** environ;

namespace brimvale::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

// One archive entry as libzip reports it. method is the compression method and mtime the stored
// modification time.
struct ZipEntryInfo {
  std::string name;
  std::string content;
  zip_uint16_t method = 0;
  time_t mtime = 0;
};

// Loads every entry into memory in index order. The archive is opened with ZIP_RDONLY and closed
// with zip_discard, so it is never changed. Throws if libzip cannot open the file.
std::vector<ZipEntryInfo> read_zip(const fs::path& path) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
  if (!z) throw std::runtime_error("not a zip: " + path.string());
  std::vector<ZipEntryInfo> out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
    // The buffer is sized from the uncompressed size in the stat, then filled by a single read.
    std::string content(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    zip_fread(f, content.data(), st.size);
    zip_fclose(f);
    out.push_back({st.name, content, st.comp_method, st.mtime});
  }
  zip_discard(z);
  return out;
}

std::vector<std::string> names_of(const std::vector<ZipEntryInfo>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

// Every entry name below `dir`, "/" separated, links marked with "@".
std::vector<std::string> tree(const fs::path& dir) {
  std::vector<std::string> out;
  // A missing folder yields an empty list. The result is sorted so that comparisons do not depend
  // on directory order.
  if (!fs::exists(dir)) return out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    // generic_string gives forward slashes. is_symlink looks at the entry itself, and default
    // recursive iteration does not descend into directory links, so a linked folder's contents are
    // never listed.
    out.push_back(fs::relative(it->path(), dir).generic_string() + (it->is_symlink() ? "@" : ""));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A small installation: client, settings, two addons, and a link that leads outside.
void make_game(const fs::path& root, const std::string& flavour) {
  // flavour goes into every text file, so a test can tell which installation a restored file came
  // from.
  fs::create_directories(root / "Data");
  write_text(root / "Wow.exe", "MZ");
  write_text(root / "WTF" / "config.WTF", "SET realmlist " + flavour + "\n");
  write_text(root / "WTF" / "Account" / "NAME" / "SavedVariables" / "Bagger.lua", "Bagger = '" + flavour + "'\n");
  write_text(root / "WTF" / "Account" / "NAME" / "macros-cache.txt", "MACRO " + flavour + "\n");
  write_text(root / "Interface" / "AddOns" / "Bagger" / "Bagger.toc", "## Title: Bagger " + flavour + "\n");
  // The flavour suffix at the end of the padding shows whether core.lua was replaced.
  write_text(root / "Interface" / "AddOns" / "Bagger" / "core.lua", std::string(5000, 'x') + flavour);
  // An empty addon folder. The expected archive entries list no such folder.
  fs::create_directories(root / "Interface" / "AddOns" / "Empty");
}

class SetupBackup : public AppFixture {
protected:
  void SetUp() override {
    // Dialogs and events are attached before any command runs, because export asks the dialog for
    // a path and reports its progress as events.
    AppFixture::SetUp();
    app_->shell.attach_dialogs(dialogs_);
    app_->events.attach(events_);
    game_ = home() / "games" / "wow";
    other_ = home() / "games" / "second";
    make_game(game_, "old");
    write_text(home() / "outside" / "secret.txt", "secret");
    // A file link and a folder link both lead to home/outside. Export must leave them out, and
    // import must not bring them into another installation.
    fs::create_symlink(home() / "outside" / "secret.txt", game_ / "WTF" / "Account" / "NAME" / "leak.txt");
    fs::create_directory_symlink(home() / "outside", game_ / "Interface" / "AddOns" / "Linked");
  }

  ordered_json export_to(const std::optional<std::string>& answer, json args) {
    // Queues a single dialog answer, where nullopt stands for a canceled dialog, then runs the
    // export.
    dialogs_->save_answers = {answer};
    return ok("setup_manager_export", args);
  }
  ordered_json import_from(const fs::path& zip, const fs::path& target) {
    return ok("setup_manager_import", {{"zipPath", zip.string()}, {"targetWowDir", target.string()}});
  }
  std::vector<int> progress() {
    // Percent values of every export progress event recorded so far, in the order they arrived.
    std::vector<int> out;
    for (const auto& e : events_->named("setup-manager-export-progress"))
      out.push_back(e.payload["percent"].get<int>());
    return out;
  }
  // Nothing of an import stays behind: no scratch folder, no kept or staged files.
  void expect_no_leftovers(const fs::path& target) {
    // Waits for pending trash removals first, so folders still being deleted are not counted as
    // leftovers.
    wait_for_trash_removals();
    for (const auto& name : tree(data_dir())) EXPECT_FALSE(name.starts_with("temp_setup_import_")) << name;
    for (const auto& name : tree(target)) EXPECT_EQ(name.find(".brimvale-import"), std::string::npos) << name;
  }

  std::shared_ptr<shell_test::FakeDialogs> dialogs_ = std::make_shared<shell_test::FakeDialogs>();
  std::shared_ptr<game_test::EventRecorder> events_ = std::make_shared<game_test::EventRecorder>();
  fs::path game_;
  fs::path other_;
};

TEST_F(SetupBackup, FullAndSimpleRoundTripIntoAnotherInstallation) {
  struct Case {
    std::string type;
    std::vector<std::string> included;
    std::vector<std::string> entries;
  };
  // A full backup takes WTF and Interface whole. A simple backup takes only the settings file and
  // the Account folder. In both cases the metadata file is the last entry.
  const std::vector<Case> cases{
      {"full",
       {"WTF", "Interface"},
       {"WTF/Account/NAME/SavedVariables/Bagger.lua", "WTF/Account/NAME/macros-cache.txt", "WTF/config.WTF",
        "Interface/AddOns/Bagger/Bagger.toc", "Interface/AddOns/Bagger/core.lua", "setup.brimvale"}},
      {"simple",
       {"WTF/Config.wtf", "WTF/Account"},
       {"WTF/Config.wtf", "WTF/Account/NAME/SavedVariables/Bagger.lua", "WTF/Account/NAME/macros-cache.txt",
        "setup.brimvale"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    events_->clear();
    // Saved inside WTF, where an earlier backup of the same name already lies: neither the
    // old file nor the new one ends up in the archive.
    const fs::path chosen = game_ / "WTF" / ("backup-" + c.type + ".zip");
    write_text(chosen, "an older backup");
    // The source points at the AddOns folder, yet the metadata names game_ as its source, so
    // export works from the installation root found above that path.
    const auto result = export_to(
        chosen.string(), {{"sourceWowDir", (game_ / "Interface" / "AddOns").string()}, {"backupType", c.type}});
    ASSERT_EQ(result.value("success", false), true) << result.dump();
    // bytes must equal the archive's size on disk, and the keys must appear in exactly this order.
    EXPECT_EQ(result.dump(), ordered_json({{"success", true},
                                           {"outputPath", chosen.string()},
                                           {"bytes", fs::file_size(chosen)},
                                           {"backupType", c.type},
                                           {"includedPaths", c.included}})
                                 .dump());

    // Built as local time, with tm_isdst set to -1 so that mktime decides daylight saving itself.
    // Every entry must carry this fixed time instead of the file's own time.
    std::tm dos_epoch{};
    dos_epoch.tm_year = 80;
    dos_epoch.tm_mday = 1;
    dos_epoch.tm_isdst = -1;
    const auto entries = read_zip(chosen);
    EXPECT_EQ(names_of(entries), c.entries);
    for (const auto& e : entries) {
      EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << e.name;
      EXPECT_EQ(e.mtime, mktime(&dos_epoch)) << e.name;
    }
    // ordered_json keeps the parsed key order, so the order of the metadata keys is checked as
    // well.
    const auto meta = ordered_json::parse(entries.back().content);
    std::vector<std::string> keys;
    for (const auto& item : meta.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"schema", "app", "appVersion", "backupType", "createdAt", "sourceWowDir",
                                              "includedPaths"}));
    EXPECT_EQ(meta["schema"], "brimvale.setup.backup.v1");
    EXPECT_EQ(meta["app"], "Brimvale");
    EXPECT_EQ(meta["createdAt"], "2026-01-01T00:00:00.000Z");
    EXPECT_EQ(meta["sourceWowDir"], game_.string());
    // The metadata must be written with two-space indentation, not as a compact dump.
    EXPECT_NE(entries.back().content.find("\n  \"schema\""), std::string::npos);

    const auto percents = progress();
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    // Only the final event may report 100. The event before it stays at 99 or below.
    EXPECT_LE(percents[percents.size() - 2], 99);

    // Into a second installation that has its own extra addon and older settings.
    fs::remove_all(other_);
    // Rebuilt on each pass, so the full case's restore does not change what the simple case starts
    // from.
    make_game(other_, "second");
    write_text(other_ / "Interface" / "AddOns" / "Extra" / "Extra.toc", "extra");
    // The target given is the WTF folder inside other_. Files still land at the installation root,
    // as the AddOns checks below show.
    const auto restored = import_from(chosen, other_ / "WTF");
    EXPECT_EQ(restored["success"], true) << restored.dump();
    EXPECT_EQ(restored["restoredPaths"], c.included);
    EXPECT_EQ(restored["skippedPaths"], json::array());
    EXPECT_EQ(restored["backupType"], c.type);
    EXPECT_EQ(restored["sourceWowDir"], game_.string());
    // Account data is replaced in both cases, while the target's own Extra addon survives the full
    // restore, so listed folders are merged into the target rather than wiped.
    EXPECT_EQ(read_text(other_ / "WTF" / "Account" / "NAME" / "SavedVariables" / "Bagger.lua"), "Bagger = 'old'\n");
    EXPECT_EQ(read_text(other_ / "Interface" / "AddOns" / "Extra" / "Extra.toc"), "extra");
    EXPECT_FALSE(fs::exists(other_ / "WTF" / "Account" / "NAME" / "leak.txt"));
    const bool full = c.type == "full";
    // Only the full backup carries Interface, so the simple case keeps the target's own core.lua.
    EXPECT_EQ(read_text(other_ / "Interface" / "AddOns" / "Bagger" / "core.lua"),
              std::string(5000, 'x') + (full ? "old" : "second"));
    // The settings file is found in any letter case, in the backup and in the target.
    EXPECT_EQ(read_text(other_ / "WTF" / "config.WTF"), "SET realmlist old\n");
    EXPECT_FALSE(fs::exists(other_ / "WTF" / "Config.wtf"));
    expect_no_leftovers(other_);
  }
}

TEST_F(SetupBackup, ExportAsksForAFileAndRefusesWhatItCannotBackUp) {
  // The nullopt answer cancels the export, yet the one request that was made is still checked in
  // full.
  auto result = export_to(std::nullopt, {{"sourceWowDir", game_.string()}, {"backupType", "Simple"}});
  EXPECT_EQ(result.dump(), R"({"success":false,"canceled":true})");
  ASSERT_EQ(dialogs_->save_requests.size(), 1u);
  const auto& asked = dialogs_->save_requests[0];
  EXPECT_EQ(asked.title, "Save Brimvale Setup Backup");
  EXPECT_EQ(asked.start_dir, game_);
  EXPECT_EQ(asked.suggested_name, "brimvale-setup-full-2026-01-01_00-00.zip");  // "Simple" is not "simple"
  ASSERT_EQ(asked.filters.size(), 1u);
  EXPECT_EQ(asked.filters[0].name, "ZIP Archive");
  EXPECT_EQ(asked.filters[0].extensions, std::vector<std::string>{"zip"});

  // An installation with neither WTF nor Interface, used for the cases where there is nothing to
  // back up.
  const fs::path bare = home() / "games" / "bare";
  fs::create_directories(bare / "Data");
  write_text(bare / "Wow.exe", "MZ");
  struct Case {
    std::string source;
    std::string type;
    std::string code;
    std::string message;
  };
  // Every case is refused before the dialog opens, so the count of save requests stays at one. The
  // relative path case checks only the code.
  for (const Case& c : std::vector<Case>{
           {(home() / "missing").string(), "full", "ENOENT", "Selected source directory does not exist."},
           {bare.string(), "full", "ENOENT",
            "No eligible settings were found. Expected \"WTF\" and/or \"Interface\" folders."},
           {bare.string(), "simple", "ENOENT",
            "No eligible settings were found. Expected at least \"WTF/Config.wtf\" or \"WTF/Account\"."},
           {"relative/path", "full", "INVALID_PATH", ""},
           {home().string(), "full", "INVALID_PATH", "Path is not inside a World of Warcraft installation."},
       }) {
    SCOPED_TRACE(c.source + " " + c.type);
    // This answer would be used only if a dialog were shown.
    result = export_to("/never/asked.zip", {{"sourceWowDir", c.source}, {"backupType", c.type}});
    EXPECT_EQ(result["success"], false);
    EXPECT_EQ(result["errorCode"], c.code);
    if (!c.message.empty()) {
      EXPECT_EQ(result["message"], c.message);
    }
  }
  EXPECT_EQ(dialogs_->save_requests.size(), 1u);
  // Without a dialog provider the export still returns an ok reply, with WINDOW_UNAVAILABLE as its
  // errorCode.
  app_->shell.attach_dialogs(nullptr);
  result = ok("setup_manager_export", {{"sourceWowDir", game_.string()}});
  EXPECT_EQ(result["errorCode"], "WINDOW_UNAVAILABLE");
}

TEST_F(SetupBackup, ExtensionFixNeverReplacesAFileTheDialogDidNotConfirm) {
  const fs::path dir = home() / "backups";
  // An existing archive the user never chose. The answer "taken" becomes taken.zip, which the
  // dialog never confirmed, so export must refuse it with EEXIST.
  write_text(dir / "taken.zip", "someone else's archive");
  struct Case {
    std::string chosen;
    std::string written;  // empty: refused
  };
  for (const Case& c : std::vector<Case>{
           {"mybackup", "mybackup.zip"}, {"keep.ZIP", "keep.ZIP"}, {"notes.txt", "notes.zip"}, {"taken", ""}}) {
    SCOPED_TRACE(c.chosen);
    const auto result = export_to((dir / c.chosen).string(), {{"sourceWowDir", game_.string()}});
    if (c.written.empty()) {
      EXPECT_EQ(result["success"], false);
      EXPECT_EQ(result["errorCode"], "EEXIST");
    } else {
      EXPECT_EQ(result["outputPath"], (dir / c.written).string());
      EXPECT_EQ(names_of(read_zip(dir / c.written)).back(), "setup.brimvale");
    }
  }
  EXPECT_EQ(read_text(dir / "taken.zip"), "someone else's archive");
  // Only the expected archives exist, with no temporary files beside them.
  EXPECT_EQ(tree(dir), (std::vector<std::string>{"keep.ZIP", "mybackup.zip", "notes.zip", "taken.zip"}));
}

// A full disk, simulated with a file size limit: the write fails half-way, and the file
// the user chose to replace is still the old one, with nothing left beside it.
TEST_F(SetupBackup, FailedExportLeavesTheOldFileIntact) {
  // 2 << 20 gives 2 MiB. The generator fills it with varied bytes from a fixed seed, so the
  // compressed archive still passes the 1 << 20 (1 MiB) limit set below.
  std::string noise(2 << 20, '\0');
  unsigned state = 7;
  for (auto& ch : noise) ch = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  write_text(game_ / "WTF" / "Account" / "NAME" / "big.bin", noise);
  const fs::path target = home() / "backups" / "setup.zip";
  write_text(target, "the backup from last week");

  struct rlimit old_limit {};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  // By default SIGXFSZ ends the process when a write passes the size limit. With it ignored, the
  // write fails with an error instead.
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = 1 << 20;
  // Only the soft limit is lowered, so the old limit can be set again afterwards.
  setrlimit(RLIMIT_FSIZE, &small);
  const auto result = export_to(target.string(), {{"sourceWowDir", game_.string()}});
  // The limit and the handler are restored straight after the export, before any assertion runs.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);

  EXPECT_EQ(result["success"], false) << result.dump();
  EXPECT_EQ(result["errorCode"], "IO_ERROR");
  EXPECT_EQ(read_text(target), "the backup from last week");
  // Neither a partial archive nor a temporary file remains in the backups folder.
  EXPECT_EQ(tree(target.parent_path()), std::vector<std::string>{"setup.zip"});
}

TEST_F(SetupBackup, HostileOrBrokenBackupsAreRefusedWithNothingWrittenOutside) {
  // The smallest metadata that passes: the schema name and one included path.
  const std::string good_meta = R"({"schema":"brimvale.setup.backup.v1","includedPaths":["WTF"]})";
  struct Case {
    std::string label;
    std::vector<ZipItem> items;
    std::string code;  // empty: success
    std::string message;
  };
  // Traversal and absolute names give ZIP_SLIP. A missing, folder, unparsable or wrong-schema
  // metadata entry gives INVALID_BACKUP, as does an includedPaths list without any string.
  const std::vector<Case> cases{
      {"traversal",
       {{"WTF/ok.txt", "ok"}, {"../../outside/evil.txt", "evil"}, {"setup.brimvale", good_meta}},
       "ZIP_SLIP",
       "Security Violation: Zip entry attempts path traversal outside AddOns folder."},
      {"absolute", {{"/tmp/evil.txt", "evil"}, {"setup.brimvale", good_meta}}, "ZIP_SLIP", ""},
      {"no metadata",
       {{"WTF/ok.txt", "ok"}},
       "INVALID_BACKUP",
       "Invalid backup: \"setup.brimvale\" file was not found."},
      {"metadata is a folder", {{"setup.brimvale/", ""}}, "INVALID_BACKUP", ""},
      {"not json",
       {{"setup.brimvale", "{oops"}},
       "INVALID_BACKUP",
       "Invalid backup: could not parse \"setup.brimvale\" metadata."},
      {"wrong schema",
       {{"setup.brimvale", R"({"schema":"other.v1","includedPaths":["WTF"]})"}},
       "INVALID_BACKUP",
       "Invalid backup metadata schema."},
      {"nothing listed",
       {{"setup.brimvale", R"({"schema":"brimvale.setup.backup.v1","includedPaths":[5]})"}},
       "INVALID_BACKUP",
       "Invalid backup metadata schema."},
      // Links inside an archive are never recreated.
      {"link entries",
       {{"WTF/leak", (home() / "outside").string(), true}, {"WTF/ok.txt", "ok"}, {"setup.brimvale", good_meta}},
       "",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(other_);
    make_game(other_, "second");
    // Snapshot of the folder that the traversal entries aim at, compared after the import.
    const auto before = tree(home() / "outside");
    const fs::path zip = home() / "in" / "backup.zip";
    // A fresh input folder on each pass, so the check at the end sees only this archive.
    fs::remove_all(zip.parent_path());
    fs::create_directories(zip.parent_path());
    make_zip(zip, c.items);
    const auto result = import_from(zip, other_);
    if (c.code.empty()) {
      EXPECT_EQ(result["success"], true) << result.dump();
      EXPECT_EQ(read_text(other_ / "WTF" / "ok.txt"), "ok");
      EXPECT_FALSE(fs::exists(fs::symlink_status(other_ / "WTF" / "leak")));
    } else {
      EXPECT_EQ(result["success"], false);
      EXPECT_EQ(result["errorCode"], c.code) << result.dump();
      if (!c.message.empty()) {
        EXPECT_EQ(result["message"], c.message);
      }
      // A refused import changes nothing, not even the valid entries such as WTF/ok.txt.
      EXPECT_EQ(read_text(other_ / "WTF" / "config.WTF"), "SET realmlist second\n");
      EXPECT_FALSE(fs::exists(other_ / "WTF" / "ok.txt"));
    }
    EXPECT_EQ(tree(home() / "outside"), before);
    // The archive stays in place, and nothing extracted is left beside it.
    EXPECT_EQ(tree(home() / "in"), std::vector<std::string>{"backup.zip"});
    expect_no_leftovers(other_);
  }
}

TEST_F(SetupBackup, ImportRestoresOnlyAllowedPathsAndChecksItsArguments) {
  const fs::path zip = home() / "in" / "backup.zip";
  fs::create_directories(zip.parent_path());
  // includedPaths mixes allowed roots with a traversal, a dot segment, a root that is not allowed,
  // whitespace, a number and a path missing from the archive. createdAt is a number.
  make_zip(zip, {{"WTF/a.txt", "a"},
                 {"Interface/AddOns/New/New.toc", "new"},
                 {"evil/x.txt", "x"},
                 {"setup.brimvale",
                  R"({"schema":"brimvale.setup.backup.v1","backupType":"full","createdAt":7,)"
                  R"("includedPaths":["WTF", "../evil", "Interface/AddOns", 5, "Interface/./x", "evil", " ",)"
                  R"("WTF/missing"]})"}});
  const auto result = import_from(zip, game_);
  // The number appears in neither list, and each rejected string is reported as skipped, in input
  // order. createdAt of the wrong type is left out, and there is no sourceWowDir because the
  // metadata has none.
  EXPECT_EQ(result.dump(), ordered_json({{"success", true},
                                         {"restoredPaths", {"WTF", "Interface/AddOns"}},
                                         {"skippedPaths", {"../evil", "Interface/./x", "evil", " ", "WTF/missing"}},
                                         {"backupType", "full"}})
                               .dump());
  EXPECT_EQ(read_text(game_ / "Interface" / "AddOns" / "New" / "New.toc"), "new");
  // Restoring Interface/AddOns adds New without removing the Bagger addon already there.
  EXPECT_EQ(read_text(game_ / "Interface" / "AddOns" / "Bagger" / "Bagger.toc"), "## Title: Bagger old\n");
  // evil/x.txt is in the archive but under no allowed path, so it is never written.
  EXPECT_FALSE(fs::exists(game_ / "evil"));

  // This file exists but has the wrong extension, which keeps that check apart from the
  // missing-file one.
  write_text(home() / "in" / "backup.rar", "x");
  struct Case {
    fs::path zip;
    fs::path target;
    std::string code;
    std::string message;
  };
  // A folder passed as the zip counts as missing. The target must exist and lie inside an
  // installation, and home/in has no game files.
  for (const Case& c : std::vector<Case>{
           {home() / "in" / "none.zip", game_, "ENOENT", "Backup file does not exist."},
           {home() / "in", game_, "ENOENT", "Backup file does not exist."},
           {home() / "in" / "backup.rar", game_, "INVALID_PATH", "Backup file must be a .zip archive."},
           {zip, home() / "nowhere", "ENOENT", "Target World of Warcraft directory does not exist."},
           {zip, home() / "in", "INVALID_PATH", "Path is not inside a World of Warcraft installation."},
       }) {
    SCOPED_TRACE(c.zip.string() + " -> " + c.target.string());
    const auto refused = import_from(c.zip, c.target);
    EXPECT_EQ(refused["errorCode"], c.code);
    EXPECT_EQ(refused["message"], c.message);
  }
}

// A file that cannot be replaced half-way through: every file already swapped in goes back.
TEST_F(SetupBackup, FailedImportPutsEveryFileBack) {
  const fs::path zip = home() / "in" / "backup.zip";
  fs::create_directories(zip.parent_path());
  make_zip(zip, {{"WTF/Account/NAME/SavedVariables/Bagger.lua", "new"},
                 {"WTF/Account/NAME/blocked", "new"},
                 {"WTF/Account/NAME/brand-new.txt", "new"},
                 {"WTF/NewFolder/inside.txt", "new"},
                 {"setup.brimvale", R"({"schema":"brimvale.setup.backup.v1","includedPaths":["WTF"]})"}});
  // blocked is a folder with content where the archive has a file, so swapping it in fails partway
  // through the import.
  write_text(game_ / "WTF" / "Account" / "NAME" / "blocked" / "keep.txt", "a folder where the backup has a file");
  // The full listing taken before the import also proves that added files such as brand-new.txt
  // and NewFolder are removed again.
  const auto before = tree(game_);
  const auto result = import_from(zip, game_);
  EXPECT_EQ(result["success"], false) << result.dump();
  wait_for_trash_removals();
  EXPECT_EQ(tree(game_), before);
  EXPECT_EQ(read_text(game_ / "WTF" / "Account" / "NAME" / "SavedVariables" / "Bagger.lua"), "Bagger = 'old'\n");
  expect_no_leftovers(game_);
}

// The import runs in a child process that is killed while it swaps files in; each file is
// then wholly old or wholly new.
TEST_F(SetupBackup, ImportKilledHalfWayLeavesEachFileOldOrNew) {
  // 3000 files, each with 2000 bytes of padding, make the swap phase long enough for the polling
  // loop to catch it.
  const int kFiles = 3000;
  std::vector<ZipItem> items;
  for (int i = 0; i < kFiles; ++i) {
    const std::string rel = "WTF/Account/NAME/SavedVariables/File" + std::to_string(i) + ".lua";
    write_text(game_ / rel, "old " + std::to_string(i));
    items.push_back({rel, "new " + std::to_string(i) + std::string(2000, '+')});
  }
  items.push_back({"setup.brimvale", R"({"schema":"brimvale.setup.backup.v1","includedPaths":["WTF"]})"});
  const fs::path zip = home() / "in" / "backup.zip";
  fs::create_directories(zip.parent_path());
  make_zip(zip, items);

  const std::string args = json{{"zipPath", zip.string()}, {"targetWowDir", game_.string()}}.dump();
  // The child runs the same import command through the program's command line, with the JSON
  // arguments as one string.
  const char* argv[] = {BRIMVALE_BINARY, "--invoke", "setup_manager_import", args.c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, BRIMVALE_BINARY, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  // Wait until the swap has begun (the folder of kept files appears), or the child ended.
  bool killed = false;
  // Polls without sleeping. A child that has already exited ends the loop; otherwise, the first
  // sign of the import's kept-files folder in the target root triggers SIGKILL.
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    bool swapping = false;
    for (const auto& entry : fs::directory_iterator(game_))
      swapping = swapping || entry.path().filename().string().starts_with(".brimvale-import-");
    if (swapping) {
      kill(pid, SIGKILL);
      // Reaps the killed child before the files are read.
      waitpid(pid, &status, 0);
      killed = true;
      break;
    }
    std::this_thread::yield();
  }
  int old_files = 0;
  // Whether the child was killed or finished, every file must hold exactly its old or its new
  // content. A torn or empty file fails the check.
  for (int i = 0; i < kFiles; ++i) {
    const std::string text = read_text(game_ / ("WTF/Account/NAME/SavedVariables/File" + std::to_string(i) + ".lua"));
    const bool is_old = text == "old " + std::to_string(i);
    const bool is_new = text == "new " + std::to_string(i) + std::string(2000, '+');
    EXPECT_TRUE(is_old || is_new) << i << ": " << text.substr(0, 20);
    old_files += is_old ? 1 : 0;
  }
  // Recorded but not asserted, since the child may finish before the loop sees the swap.
  RecordProperty("killed_mid_swap", killed ? "yes" : "no");
  RecordProperty("old_files_left", old_files);
}

}  // namespace
}  // namespace brimvale::test
