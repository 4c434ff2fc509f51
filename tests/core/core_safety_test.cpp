// Regression cases of the core-safety probe (issue 13): each class of hostile input the
// commands met, driven through the dispatcher like the page drives them. The browser-mode
// cases are in serve_server_test.cpp, the process finder's in client_process_finder_test.cpp.
#include "fs/paths.h"
#include "fs/robust_fs.h"
#include "game_test_support.h"
#include "util/json_strict.h"
#include "zip_fixtures.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

namespace brimvale::game_test {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Gives the code of an Error reply, "" if it has none, and a marker text otherwise, so a failed
// check shows what kind of reply came back.
std::string code_of(const Reply& r) {
  return r.kind == Reply::Kind::Error ? r.value.value("code", "") : "(not an error)";
}

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  // lstat reads the entry itself, not what a link points to. The mask keeps the permission and
  // special bits, and 0xFFFF, which is not a possible mode, stands for a failed lstat.
  return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

// JSON text of an array nested `depth` deep.
std::string nested_array(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Runs the real program with `args` and a throw-away home; its exit status (or the signal).
struct ProgramRun {
  int status = -1;
  bool signalled = false;
  std::string out;
};
// The child points HOME and the XDG variables into `home`, so the program's data stays in the
// throw-away folder. Its stdout goes to a file and its stderr is discarded. Exit codes 120 and 121
// mean a redirect failed, and 127 means exec failed.
ProgramRun run_program(const std::vector<std::string>& args, const fs::path& home) {
  const fs::path out_file = home / "program-stdout.txt";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "xdg-data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    if (std::freopen(out_file.c_str(), "w", stdout) == nullptr) ::_exit(120);
    if (std::freopen("/dev/null", "w", stderr) == nullptr) ::_exit(121);
    // execv takes non-const char pointers. The strings outlive the call, since exec replaces the
    // process.
    std::vector<char*> argv{const_cast<char*>(BRIMVALE_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(BRIMVALE_BINARY, argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ProgramRun run;
  run.signalled = WIFSIGNALED(status);
  // A killed program has status -1 and signalled set.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = read_text(out_file);
  return run;
}

// `outside_` is a folder beside the game holding secret.txt. Tests check it afterwards to show
// that nothing outside an allowed root changed.
class CoreSafety : public GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    addons_ = game_ / "Interface" / "AddOns";
    fs::create_directories(addons_);
    outside_ = root_ / "Outside";
    fs::create_directories(outside_);
    write_text(outside_ / "secret.txt", "outside");
  }
  // Paths are passed as strings because command arguments are JSON.
  std::string p(const fs::path& path) const { return path.string(); }
  fs::path addons_, outside_;
};

// ---- The command line ---------------------------------------------------------------------

TEST_F(CoreSafety, TheCommandLineKnowsItsFlagsAndRefusesOthers) {
  const ProgramRun version = run_program({"--version"}, root_);
  EXPECT_EQ(version.status, 0);
  // --version prints the program name and version followed by a newline.
  EXPECT_EQ(version.out, std::string("Brimvale ") + BRIMVALE_VERSION + "\n");
  const ProgramRun help = run_program({"--help"}, root_);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--self-test-screenshot"), std::string::npos) << help.out;
  // Unknown flags and a bare word end with status 2 and print nothing to stdout.
  for (const auto& bad : {"--bogus", "--no-such-flag", "open"}) {
    const ProgramRun run = run_program({bad}, root_);
    EXPECT_EQ(run.status, 2) << bad;  // instead of trying to open a window
    EXPECT_EQ(run.out, "");
  }
}

// ---- 0. A game installation needs a game client beside its marker folder ----------------

TEST_F(CoreSafety, AGameRootMustHoldAClientBesideItsMarkerFolder) {
  // A home folder with a `data` folder (the XDG layout) is no game installation.
  const fs::path home = root_ / "home";
  // .bashrc holds known text, so a refused write can be shown to have left it unchanged.
  fs::create_directories(home / "data");
  write_text(home / ".bashrc", "original");
  // A folder counts as a game root only when a regular .exe file with a non-empty name sits beside
  // a Data, Interface or WTF folder. Names are compared without regard to letter case, so a folder
  // named Run.exe, a nameless ".exe" or either part alone is not enough.
  struct Case {
    const char* label;
    std::vector<std::string> folders, files;
    bool root;
  } cases[] = {
      {"a data folder alone", {"data"}, {}, false},
      {"Interface and WTF alone", {"Interface", "WTF"}, {}, false},
      {"a client alone", {}, {"Wow.exe"}, false},
      {"a folder named like a client", {"Data", "Run.exe"}, {}, false},
      {"a client with no name", {"Data"}, {".exe"}, false},
      {"Data and Wow.exe", {"Data"}, {"Wow.exe"}, true},
      {"Interface and a client in upper case", {"Interface"}, {"WOW.EXE"}, true},
      {"WTF and a Classic launcher", {"WTF"}, {"WowClassic.exe"}, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets its own folder, so files from earlier cases can't turn a later one into a
    // game root.
    const fs::path dir = root_ / ("case" + std::to_string(n++));
    for (const auto& f : c.folders) fs::create_directories(dir / f);
    for (const auto& f : c.files) write_text(dir / f, "MZ");
    EXPECT_EQ(paths::is_game_root(dir), c.root);
    // fs_write succeeds exactly when the folder is a game root, so writing depends on the same
    // check.
    const Reply r = call("fs_write", {{"filePath", p(dir / "note.txt")}, {"contents", "x"}});
    EXPECT_EQ(r.ok(), c.root) << r.to_json_text();
  }
  // The home folder with its XDG-style `data` folder is refused for both writing and deleting.
  EXPECT_EQ(code_of(call("fs_write", {{"filePath", p(home / ".bashrc")}, {"contents", "pwned"}})), "INVALID_PATH");
  EXPECT_EQ(code_of(call("fs_delete", {{"targetPath", p(home / "data")}})), "INVALID_PATH");
  EXPECT_EQ(read_text(home / ".bashrc"), "original");
  EXPECT_TRUE(fs::is_directory(home / "data"));
}

TEST_F(CoreSafety, AnAllowedRootItselfIsNeverDeleted) {
  // The game root, the same path with a trailing slash and the data folder are all refused as
  // delete targets.
  for (const auto& target : {p(game_), p(game_) + "/", p(data_dir())}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(code_of(call("fs_delete", {{"targetPath", target}})), "INVALID_PATH");
  }
  EXPECT_TRUE(fs::exists(exe_));
  EXPECT_TRUE(fs::is_directory(data_dir()));
  // What lies inside them still goes.
  write_text(game_ / "Data" / "old.txt", "x");
  // Files inside an allowed root can still be deleted.
  EXPECT_TRUE(call("fs_delete", {{"targetPath", p(game_ / "Data" / "old.txt")}}).ok());
}

// ---- 1. JSON depth and size --------------------------------------------------------------

TEST(JsonLimits, TextPastTheLimitsIsRefusedBeforeParsing) {
  // Depth 64 passes and 65 fails. The object wrapper adds a level, so 63 arrays inside it make 64
  // and pass, while 64 inside make 65 and fail. Brackets inside a string, even after an escaped
  // quote, add no depth.
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {nested_array(64), true},
      {nested_array(65), false},
      {nested_array(100000), false},
      {"{\"a\":" + nested_array(63) + "}", true},
      {"{\"a\":" + nested_array(64) + "}", false},
      {"[\"" + std::string(200, '[') + "\"]", true},  // brackets inside a string do not count
      {"[\"\\\"" + std::string(200, '{') + "\"]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    if (c.ok) {
      EXPECT_NO_THROW(util::parse_json(c.text));
    } else {
      // All three parse entry points refuse the same text: one throws, one returns a discarded
      // value, and the strict one throws too.
      EXPECT_THROW(util::parse_json(c.text), std::runtime_error);
      EXPECT_TRUE(util::parse_json_or_discarded(c.text).is_discarded());
      EXPECT_THROW(util::parse_json_strict(c.text), std::runtime_error);
    }
  }
  // Blank text has depth zero, so this refusal rests on its length of 100 against the second limit
  // of 99.
  EXPECT_THROW(util::check_json_limits(std::string(100, ' '), {64, 99}), std::runtime_error);
}

TEST_F(CoreSafety, DeepArgumentsAreRefusedAndNothingIsWritten) {
  // Built directly (no text to refuse): the dispatcher holds values to the same depth.
  json deep = json::array();
  // 1000 nested arrays built in memory: the dispatcher rejects them as arguments, so no parse step
  // is needed for the refusal.
  for (int i = 0; i < 1000; ++i) deep = json::array({std::move(deep)});
  const Reply r = call("store_user", {{"user", std::move(deep)}});
  EXPECT_EQ(r.kind, Reply::Kind::Rejected) << r.to_json_text();
  // The rejection comes before the body, so no profile file is written.
  EXPECT_FALSE(fs::exists(data_dir() / "user.json"));

  // A deep profile planted on disk is an IO_ERROR, not a crash.
  fs::create_directories(data_dir());
  write_text(data_dir() / "user.json", nested_array(100000));
  // Reading a profile nested 100000 deep ends in an IO_ERROR reply rather than ending the process.
  EXPECT_EQ(code_of(call("retrieve_user")), "IO_ERROR");
}

TEST_F(CoreSafety, TheCommandLineRefusesDeepArgumentsWithoutCrashing) {
  // Arguments 60000 deep on the command line end with status 2 and no signal. Nothing is printed
  // and no profile is written under the XDG data folder.
  const ProgramRun run = run_program({"--invoke", "store_user", "{\"user\":" + nested_array(60000) + "}"}, root_);
  EXPECT_FALSE(run.signalled);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(root_ / "xdg-data" / "com.brimvale.app" / "user.json"));
}

// ---- 2. No native code from the page ------------------------------------------------------

TEST_F(CoreSafety, OnlyWindowsClientsAreStartedAndAlwaysThroughWine) {
  // The script would create this marker if it ever ran, so the marker's absence shows that nothing
  // ran.
  const fs::path marker = root_ / "ran";
  const fs::path script = game_ / "run.sh";
  write_text(script, "old");
  fs::permissions(script, fs::perms::owner_all);
  ASSERT_TRUE(call("fs_write", {{"filePath", p(script)}, {"contents", "#!/bin/sh\ntouch " + p(marker) + "\n"}}).ok());
  // The file was made executable first; writing through fs_write removes every execute bit.
  EXPECT_EQ(mode_of(script) & 0111, 0u) << "a written file never stays executable";
  ASSERT_TRUE(call("write_wow_text_file", {{"filePath", p(game_ / "w.sh")}, {"contents", "x"}}).ok());
  EXPECT_EQ(mode_of(game_ / "w.sh") & 0111, 0u);

  fs::permissions(script, fs::perms::owner_all);  // even when something made it executable
  write_text(game_ / ".exe", "MZ");
  fs::create_directories(game_ / "Dir.exe");
  // WINE points at a script that leaves its own marker, so a start through Wine would also be
  // seen.
  ScopedEnv wine("WINE", wine_script("touch " + p(root_ / "wine-ran") + "\n").string());
  // run.sh is refused as not being an .exe, ".exe" for having no name, and Dir.exe is NOT_FOUND
  // because it is a folder.
  const std::pair<std::string, std::string> clients[] = {
      {"run.sh", "INVALID_PATH"}, {".exe", "INVALID_PATH"}, {"Dir.exe", "NOT_FOUND"}};
  for (const auto& [name, code] : clients) {
    SCOPED_TRACE(name);
    for (const char* command : {"launch_exe", "restart_exe"}) {
      const Reply r = call(command, {{"exePath", p(game_ / name)}});
      EXPECT_EQ(code_of(r), code) << command << " " << r.to_json_text();
    }
  }
  // Gives any process that wrongly started time to leave its marker before the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_FALSE(fs::exists(root_ / "wine-ran"));
}

// ---- 3. serverData.s_dir ------------------------------------------------------------------

TEST_F(CoreSafety, TheRealmlistFolderMustBeTheClientsInstallationAndIsCheckedFirst) {
  // Wine exits 0 at once, so the only thing that can fail these launches is the s_dir check.
  ScopedEnv wine("WINE", wine_script("exit 0\n").string());
  fs::create_directories(game_ / "Sub");
  fs::create_directory_symlink(outside_, game_ / "Linked");
  // A folder outside the game, the folder above it, a link from the game to outside and a relative
  // path are all refused, for both client versions.
  for (const fs::path& dir : {outside_, root_, game_ / "Linked", fs::path("Games/WoW")}) {
    SCOPED_TRACE(dir);
    for (const char* version : {"wotlk", "legion"}) {
      const Reply r =
          call("launch_exe", {{"exePath", p(exe_)},
                              {"serverData", {{"s_dir", p(dir)}, {"s_version", version}, {"s_realmlist", "x.org"}}}});
      EXPECT_EQ(code_of(r), "INVALID_PATH") << r.to_json_text();
    }
  }
  EXPECT_FALSE(fs::exists(outside_ / "Data"));
  EXPECT_FALSE(fs::exists(outside_ / "WTF"));
  EXPECT_FALSE(fs::exists(root_ / "Data"));

  // Without Wine nothing is written, not even in the game.
  const fs::path empty_bin = root_ / "empty-bin";
  fs::create_directories(empty_bin);
  {
    ScopedEnv no_wine("WINE", "");
    ScopedEnv path("PATH", empty_bin.string());
    const Reply r =
        call("launch_exe", {{"exePath", p(exe_)},
                            {"serverData", {{"s_dir", p(game_)}, {"s_version", "legion"}, {"s_realmlist", "x.org"}}}});
    // The missing Wine is reported before anything is written: no Config.wtf appears and Data
    // stays empty.
    EXPECT_EQ(code_of(r), "WINE_MISSING");
  }
  EXPECT_FALSE(fs::exists(game_ / "WTF" / "Config.wtf"));
  EXPECT_TRUE(fs::is_empty(game_ / "Data"));
}

// ---- 4. Folders created anywhere -----------------------------------------------------------

TEST_F(CoreSafety, RelativePathsAreRefusedEverywhere) {
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"check_interface_folder", "directoryPath"},
      {"check_addons_folder", "directoryPath"},
      {"ensure_addons_folder", "directoryPath"},
      {"resolve_addons_dir", "directoryPath"},
      {"check_wow_version", "filePath"},
      {"show_item_in_folder", "filePath"},
      {"fs_read_text", "filePath"},
      {"open_path", "path"},
  };
  // Every command refuses each of the four relative forms, including "." and "..".
  for (const auto& [command, key] : calls) {
    for (const auto& path : {"..", ".", "Games/WoW", "./x"}) {
      SCOPED_TRACE(command + " " + path);
      EXPECT_EQ(code_of(call(command, {{key, path}})), "INVALID_PATH");
    }
  }
}

TEST_F(CoreSafety, FoldersAreCreatedOnlyBesideAClientOrInOurData) {
  const fs::path plain = root_ / "Plain";
  fs::create_directories(plain);
  // A plain folder with no client gets no Interface folder and stays empty.
  EXPECT_EQ(code_of(call("ensure_addons_folder", {{"directoryPath", p(plain)}})), "INVALID_PATH");
  EXPECT_TRUE(fs::is_empty(plain));

  const fs::path client = root_ / "Client";
  write_text(client / "Wow.exe", "MZ");
  // Beside a client file, Interface/AddOns is created.
  EXPECT_TRUE(call("ensure_addons_folder", {{"directoryPath", p(client)}}).ok());
  EXPECT_TRUE(fs::is_directory(client / "Interface" / "AddOns"));

  const fs::path ours = data_dir() / "games" / "test";
  fs::create_directories(ours);
  // A folder under the program's data folder is also allowed.
  EXPECT_TRUE(call("ensure_addons_folder", {{"directoryPath", p(ours)}}).ok());
  EXPECT_TRUE(fs::is_directory(ours / "Interface" / "AddOns"));

  // Beside a client, but Interface leads out of it.
  const fs::path linked = root_ / "Linked";
  write_text(linked / "Wow.exe", "MZ");
  fs::create_directory_symlink(outside_, linked / "Interface");
  // Interface here is a link leading outside, so nothing may be created through it.
  EXPECT_EQ(code_of(call("ensure_addons_folder", {{"directoryPath", p(linked)}})), "INVALID_PATH");
  EXPECT_FALSE(fs::exists(outside_ / "AddOns"));

  for (const fs::path& target : {plain / "Interface" / "x.txt", plain / "Data" / "y" / "z.txt"}) {
    // Showing an item in a non-game folder creates none of the folders on its path.
    EXPECT_EQ(code_of(call("show_item_in_folder", {{"filePath", p(target)}})), "INVALID_PATH");
  }
  EXPECT_TRUE(fs::is_empty(plain));
  // Since nothing was created, the plain folder still holds no game root.
  EXPECT_FALSE(paths::find_game_root(plain / "Interface"));
}

// ---- 5. Links that lead out of an allowed root --------------------------------------------

TEST_F(CoreSafety, LinksInsideAnAllowedRootNeverLeadOutOfIt) {
  fs::create_directories(outside_ / "Dir");
  write_text(outside_ / "Dir" / "keep.txt", "keep");
  // A folder link, a file link and a dangling link are planted inside AddOns, all leading outside.
  fs::create_directory_symlink(outside_ / "Dir", addons_ / "x");           // a folder outside
  fs::create_symlink(outside_ / "secret.txt", addons_ / "file.lua");       // a file outside
  fs::create_symlink(outside_ / "missing.txt", addons_ / "dangling.lua");  // a file not there yet
  const fs::path zip = game_ / "a.zip";
  test::make_zip(zip, {{"A/a.lua", "a"}});
  struct Case {
    const char* command;
    json args;
  } cases[] = {
      {"fs_write", {{"filePath", p(addons_ / "x" / "new.txt")}, {"contents", "x"}}},
      {"fs_write", {{"filePath", p(addons_ / "file.lua")}, {"contents", "x"}}},
      {"fs_write", {{"filePath", p(addons_ / "dangling.lua")}, {"contents", "x"}}},
      {"fs_read_text", {{"filePath", p(addons_ / "file.lua")}}},
      {"fs_read_text", {{"filePath", p(addons_ / "x" / "keep.txt")}}},
      {"fs_read_base64", {{"filePath", p(addons_ / "file.lua")}}},
      {"fs_read_dir", {{"directoryPath", p(addons_ / "x")}}},
      {"fs_delete", {{"targetPath", p(addons_ / "x" / "keep.txt")}}},
      {"fs_copy", {{"sourcePath", p(addons_ / "file.lua")}, {"destinationPath", p(addons_ / "copy.lua")}}},
      {"fs_copy", {{"sourcePath", p(zip)}, {"destinationPath", p(addons_ / "x" / "a.zip")}}},
      {"fs_create_dir", {{"directoryPath", p(addons_ / "x" / "sub")}}},
      {"extract_zip", {{"zipPath", p(zip)}, {"extractPath", p(addons_ / "x")}}},
      {"force_fix_permissions", {{"folderPath", p(addons_ / "x")}}},
      {"read_toc_title", {{"tocFilePath", p(addons_ / "file.lua")}}},
  };
  // Each command touches one of those links, and each is refused with INVALID_PATH.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
    EXPECT_EQ(code_of(call(c.command, c.args)), "INVALID_PATH");
  }
  EXPECT_EQ(read_text(outside_ / "secret.txt"), "outside");
  EXPECT_EQ(read_text(outside_ / "Dir" / "keep.txt"), "keep");
  // The outside folder still holds only keep.txt, and the dangling link's target was not created.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside_ / "Dir"), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(outside_ / "missing.txt"));

  // Sessions and undo batches do not follow a link out either.
  fs::create_directory_symlink(outside_, game_ / "GameSessions");
  // A GameSessions link leading outside makes clear_sessions fail, and no sessions file appears
  // outside.
  EXPECT_EQ(code_of(call("clear_sessions", {{"exePath", p(exe_)}})), "INVALID_PATH");
  EXPECT_FALSE(fs::exists(outside_ / "sessions.json"));
  fs::create_directories(outside_ / "Undo" / "1-abc");
  fs::create_directory_symlink(outside_ / "Undo", game_ / "Interface" / ".brimvale-undo");
  // The undo folder link is refused too, and the batch outside survives.
  EXPECT_EQ(code_of(call("purge_stale_addon_undo", {{"addonsDir", p(addons_)}})), "INVALID_PATH");
  EXPECT_TRUE(fs::is_directory(outside_ / "Undo" / "1-abc"));

  // Removing a link removes the link only.
  EXPECT_TRUE(call("fs_delete", {{"targetPath", p(addons_ / "x")}}).ok());
  EXPECT_TRUE(call("fs_delete", {{"targetPath", p(addons_ / "file.lua")}}).ok());
  wait_for_trash_removals();
  EXPECT_FALSE(fs::exists(fs::symlink_status(addons_ / "x")));
  EXPECT_EQ(read_text(outside_ / "Dir" / "keep.txt"), "keep");
  EXPECT_EQ(read_text(outside_ / "secret.txt"), "outside");
}

TEST_F(CoreSafety, AGameReachedThroughALinkStaysUsable) {
  const fs::path link = root_ / "LinkedGame";
  // The whole game is reached through a folder link, and its client is the same real installation.
  fs::create_directory_symlink(game_, link);
  // A file link whose target stays inside the game must keep working.
  fs::create_symlink(game_ / "Data" / "inside.txt", game_ / "Data" / "alias.txt");  // a link that stays inside
  ASSERT_TRUE(
      call("fs_write", {{"filePath", p(link / "Interface" / "AddOns" / "A" / "A.toc")}, {"contents", "## Title: A"}})
          .ok());
  EXPECT_EQ(call("read_toc_title", {{"tocFilePath", p(link / "Interface" / "AddOns" / "A" / "A.toc")}}).value, "A");
  ASSERT_TRUE(call("fs_write", {{"filePath", p(game_ / "Data" / "alias.txt")}, {"contents", "same"}}).ok());
  // Writing through the inside link changes its target, inside.txt.
  EXPECT_EQ(read_text(game_ / "Data" / "inside.txt"), "same");
  EXPECT_TRUE(call("fs_read_dir", {{"directoryPath", p(link)}}).ok());
}

// ---- 7. Reads that never end ---------------------------------------------------------------

TEST_F(CoreSafety, ReadsOpenOnlyRegularFilesAndStopAtTheCap) {
  fs::create_directories(addons_ / "Pipe");
  // Opening a FIFO for reading blocks until a writer appears, so reads must check the file type
  // first.
  ASSERT_EQ(::mkfifo((addons_ / "Pipe" / "Pipe.toc").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((game_ / "Data" / "fifo.txt").c_str(), 0644), 0);
  const fs::path big = game_ / "Data" / "big.txt";
  { std::ofstream(big) << ""; }
  fs::resize_file(big, (64ull << 20) + 1);  // sparse: costs no disk

  const auto started = Clock::now();
  EXPECT_EQ(code_of(call("read_toc_title", {{"tocFilePath", p(addons_ / "Pipe" / "Pipe.toc")}})), "IO_ERROR");
  EXPECT_EQ(code_of(call("fs_read_text", {{"filePath", p(game_ / "Data" / "fifo.txt")}})), "IO_ERROR");
  // A FIFO named like a TOC file does not stop the folder scan; the scan still succeeds.
  const Reply scan = call("scan_addon_folder_metadata", {{"addonsDir", p(addons_)}});
  EXPECT_TRUE(scan.ok()) << scan.to_json_text();
  for (const char* command : {"fs_read_text", "fs_read_base64"}) {
    const Reply r = call(command, {{"filePath", p(big)}});
    EXPECT_EQ(code_of(r), "IO_ERROR");
    // A file one byte over 64 MiB is refused with a "too large" message instead of being read.
    EXPECT_NE(r.value.value("message", "").find("too large"), std::string::npos) << r.to_json_text();
  }
  // All these calls end within 10 s, so none of them waited on a FIFO.
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(10));
}

TEST_F(CoreSafety, HugePathsAreRefusedBeforeAnyFileSystemWork) {
  std::string many_parts = p(game_);
  // Each of the 5200 parts is 200 bytes long.
  for (int i = 0; i < 5200; ++i) many_parts += "/" + std::string(200, 'a');  // ~1 MB, 5,200 parts
  // One part as long as kMaxPathBytes, plus the game prefix, goes past the byte limit.
  std::string just_too_long = p(game_) + "/" + std::string(paths::kMaxPathBytes, 'b');
  std::string too_many_parts = p(game_);
  // kMaxPathComponents extra parts, on top of the game root's own parts, go past the part limit.
  for (std::size_t i = 0; i < paths::kMaxPathComponents; ++i) too_many_parts += "/c";
  const auto started = Clock::now();
  for (const auto& path : {many_parts, just_too_long, too_many_parts}) {
    for (const char* command : {"fs_write", "fs_exists", "fs_read_text"}) {
      SCOPED_TRACE(command);
      const Reply r = call(command, {{"filePath", path}, {"contents", "x"}});
      if (std::string(command) == "fs_exists") {
        // fs_exists answers false for an over-long path, while the write and read commands report
        // INVALID_PATH.
        EXPECT_EQ(r.value, false);
      } else {
        EXPECT_EQ(code_of(r), "INVALID_PATH");
      }
    }
  }
  // All nine calls end within 2 s, which shows the paths were refused before any file system work.
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
}

// ---- 9. Personal data is owner-only ---------------------------------------------------------

TEST_F(CoreSafety, PersonalDataIsReadableByItsOwnerOnly) {
  // A folder an older version made open to everyone is closed again.
  fs::create_directories(data_dir());
  // Sets the data folder to 0755, open for others to read and enter.
  fs::permissions(data_dir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  ASSERT_TRUE(call("store_user", {{"user", {{"email", "a@example.org"}}}}).ok());
  ASSERT_TRUE(call("store_guest_session", {{"guestData", {{"servers", json::array({"x.org"})}}}}).ok());
  // After storing the profile and guest session, the folder is 0700 and both files are 0600.
  EXPECT_EQ(mode_of(data_dir()), 0700u);
  EXPECT_EQ(mode_of(data_dir() / "user.json"), 0600u);
  EXPECT_EQ(mode_of(data_dir() / "guest_session.json"), 0600u);
}

}  // namespace
}  // namespace brimvale::game_test
