// The per-user installer: folder rules, the desktop entry, and finish_setup from a folder
// that also holds the user's own files.
#include "installer/installer.h"
#include "core/stand_in_server.h"
#include "core/test_support.h"
#include "fs/folder_replace.h"
#include "fs/robust_fs.h"
#include "installer/desktop_entry.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

namespace brimvale::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

void write(const fs::path& p, const std::string& text, bool exec = false) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
  if (exec) fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
}

std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const auto rel = e.path().lexically_relative(root).string();
    out[rel] = e.is_regular_file() ? read_text(e.path()) : std::string("/");
  }
  return out;
}

template <class Pred>
bool eventually(Pred pred) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// install_folder_from appends "Brimvale" unless the last name already equals it in any letter
// case, drops a trailing separator and resolves ".." lexically. So "/home/u/BRIMVALE/" stays
// "/home/u/BRIMVALE", but "/home/u/Brimvale-old" gains "/Brimvale" because only the whole name
// counts.
TEST(InstallFolder, Rules) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/opt/games", "/opt/games/Brimvale"},
      {"/opt/games/", "/opt/games/Brimvale"},
      {"/home/u/BRIMVALE/", "/home/u/BRIMVALE"},
      {"/home/u/brimvale", "/home/u/brimvale"},
      {"/home/u/Brimvale-old", "/home/u/Brimvale-old/Brimvale"},
      {"/home/u/x/../apps", "/home/u/apps/Brimvale"},
      {"/", "/Brimvale"},
  };
  for (const auto& [raw, expected] : cases) EXPECT_EQ(install_folder_from(raw).string(), expected) << raw;
  // Empty, relative and URL input must throw CommandError with INVALID_PATH; reaching ADD_FAILURE
  // means nothing was thrown, while any other exception type escapes and fails the test.
  for (const std::string bad : {"", "relative/path", "https://example.com/x"}) {
    try {
      install_folder_from(bad);
      ADD_FAILURE() << bad;
    } catch (const CommandError& e) {
      EXPECT_EQ(e.code(), "INVALID_PATH");
    }
  }
}

TEST(DesktopEntry, ExecQuotingAndValidation) {
  // desktop_exec_argument wraps the path in double quotes, puts a backslash before each quote,
  // backtick, dollar and backslash, and doubles % because a single % starts a field code in a
  // desktop entry's Exec value.
  EXPECT_EQ(desktop_exec_argument("/a b/c"), "\"/a b/c\"");
  EXPECT_EQ(desktop_exec_argument(R"(/x"y`z$w\v%u)"), R"("/x\"y\`z\$w\\v%%u")");
  // The string level doubles the backslashes once more: four for a literal one.
  EXPECT_EQ(desktop_string_value(desktop_exec_argument("/a\\b")), R"("/a\\\\b")");

  // std::system returns nonzero when the validator is not on PATH, so the test stops after the
  // pure quoting checks.
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "desktop-file-validate is missing (scripts/bootstrap.sh installs it)";
  TempDir dir;
  // The folder name packs a dollar, backticks, a percent sign, a backslash and spaces, so the
  // generated entry exercises every escape at once.
  const fs::path install = dir.path() / "My $HOME `x` 100% \\ Brimvale";
  const fs::path entry = dir.path() / "Brimvale.desktop";
  write(entry, desktop_entry_text(install, install / "brimvale"));
  // 2>&1 sends the validator's diagnostics into the pipe, so they end up in output.
  const std::string command = "desktop-file-validate '" + entry.string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buf[256];
  while (std::fgets(buf, sizeof buf, pipe)) output += buf;
  const int status = ::pclose(pipe);
  // The validator can print warnings and still exit 0, so the entry must pass both checks: a clean
  // exit and no text at all.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_EQ(output, "");
}

// Only the backup folder and a half-made copy exist, as after a switch cut short. Recovery must
// move the backup back into place and discard the partial copy; wait_for_trash_removals lets
// background deletion finish before absence is checked.
TEST(FolderReplace, LeftoverOldInstallationIsRestoredNotDeleted) {
  TempDir dir;
  const fs::path install = dir.path() / "Brimvale";
  write(old_folder_for(install) / "brimvale", "program", true);
  write(partial_folder_for(install) / "brimvale", "half copy", true);
  FakeClock clock;
  recover_interrupted_switch(install, clock);
  wait_for_trash_removals();
  EXPECT_EQ(read_text(install / "brimvale"), "program");
  EXPECT_FALSE(fs::exists(old_folder_for(install)));
  EXPECT_FALSE(fs::exists(partial_folder_for(install)));
}

class InstallerTest : public AppFixture {
protected:
  // Builds a release beside unrelated user files. The launcher script writes started.marker in its
  // own folder, recording BRIMVALE_SETUP or "unset", which later shows what environment the
  // launched copy got. release-files.txt lists ten files, itself included; .setup-pending marks
  // setup as unfinished.
  void SetUp() override {
    AppFixture::SetUp();
    // Run from the downloads folder, next to the user's own files.
    app_dir_ = home() / "Downloads";
    write(app_dir_ / "brimvale",
          "#!/bin/sh\ncd \"$(dirname \"$0\")\" && echo \"started setup=${BRIMVALE_SETUP-unset}\" > started.marker\n",
          true);
    write(app_dir_ / "brimvale.png", "icon");
    write(app_dir_ / "uninstall.sh", "#!/bin/sh\n", true);
    std::string list = "brimvale\nbrimvale.png\nuninstall.sh\nrelease-files.txt\n";
    for (int i = 0; i < 6; ++i) {
      write(app_dir_ / "lib" / ("part" + std::to_string(i) + ".so"), "lib " + std::to_string(i));
      list += "lib/part" + std::to_string(i) + ".so\n";
    }
    write(app_dir_ / "release-files.txt", list);
    write(app_dir_ / ".setup-pending", "");
    write(app_dir_ / "holiday.jpg", "the user's photo");
    write(app_dir_ / "Notes" / "todo.txt", "the user's notes");
    fs::create_directories(home() / "Desktop");
    app_->startup.executable = app_dir_ / "brimvale";
    app_->setup_ui.active = true;
    // Every event the app emits is recorded here, so progress() can read the install reports in
    // emission order.
    events_ = std::make_shared<RecordingSink>();
    app_->events.attach(events_);
  }

  // Reduces each setup-install-progress payload to its percent and step, keeping emission order,
  // so whole sequences can be compared.
  std::vector<std::pair<int, std::string>> progress() const {
    std::vector<std::pair<int, std::string>> out;
    for (const auto& p : events_->payloads("setup-install-progress"))
      out.emplace_back(p["percent"].get<int>(), p["step"].get<std::string>());
    return out;
  }

  fs::path app_dir_;
  std::shared_ptr<RecordingSink> events_;
};

TEST_F(InstallerTest, InstallsOnlyTheReleaseFilesAndLeavesTheUsersFiles) {
  // Both sides are dumped as ordered JSON, so key order must match too. The default location is
  // the data home with "Brimvale" appended.
  EXPECT_EQ(ok("get_setup_context").dump(),
            (nlohmann::ordered_json{
                 {"active", true}, {"isDev", false}, {"installDir", (home() / "xdg-data" / "Brimvale").string()}})
                .dump());
  // Passing the parent folder: the installer appends "Brimvale" by the same rules as
  // install_folder_from. A null answer means success.
  ASSERT_TRUE(ok("finish_setup", {{"installDir", (home() / "xdg-data").string()}}).is_null());
  const fs::path install = home() / "xdg-data" / "Brimvale";

  using P = std::vector<std::pair<int, std::string>>;
  P expected{{4, "preparing"}};
  // There are ten copying reports between 15 and 80, matching the ten names in release-files.txt,
  // followed by a closing copy report at 82.
  for (int v : {15, 22, 29, 36, 44, 51, 58, 65, 72, 80}) expected.emplace_back(v, "copying");
  for (auto step : P{{82, "copying"}, {86, "registering"}, {91, "shortcuts"}, {96, "launching"}, {100, "launching"}})
    expected.push_back(step);
  EXPECT_EQ(progress(), expected);

  auto installed = tree_of(install);
  // Eleven entries: the ten listed files plus the lib directory. The user's files and
  // .setup-pending were not listed, so they were not copied.
  EXPECT_EQ(installed.size(), 11u);  // ten files and lib/
  EXPECT_FALSE(installed.count(".setup-pending"));
  EXPECT_FALSE(installed.count("holiday.jpg"));
  EXPECT_TRUE((fs::status(install / "brimvale").permissions() & fs::perms::owner_exec) != fs::perms::none);
  // The staging and backup folders are named from the install folder; after a successful switch
  // neither may remain.
  for (const auto& name : {"Brimvale.brimvale-partial", "Brimvale.brimvale-old"})
    EXPECT_FALSE(fs::exists(home() / "xdg-data" / name));

  const std::string in = install.string();
  // The file records the location, the quoted uninstall command, the icon, a quiet variant ending
  // in --quiet, and one Shortcut line per desktop entry written: the menu entry, then the desktop
  // one.
  EXPECT_EQ(read_text(home() / "config" / "brimvale" / "install.ini"),
            "[Brimvale]\nInstallLocation=" + in + "\nUninstallString=\"" + in + "/uninstall.sh\"\nDisplayIcon=\"" + in +
                "/brimvale\"\nQuietUninstallString=\"" + in +
                "/uninstall.sh\" --quiet\nShortcut=" + (home() / "xdg-data/applications/Brimvale.desktop").string() +
                "\nShortcut=" + (home() / "Desktop/Brimvale.desktop").string() + "\n");
  EXPECT_NE(read_text(home() / "Desktop" / "Brimvale.desktop").find("Exec=\"" + in + "/brimvale\""), std::string::npos);
  // Completion is saved, the marker leaves the source folder, setup mode ends, and the running app
  // is asked to exit.
  EXPECT_TRUE(app_->settings.load().setupCompleted);
  EXPECT_FALSE(fs::exists(app_dir_ / ".setup-pending"));
  EXPECT_FALSE(ok("is_setup_mode").get<bool>());
  ASSERT_TRUE(app_->program_exit.requested());

  // After this process: the installed copy starts without BRIMVALE_SETUP, and the files the
  // installer ran from go, while the user's files and their folder stay.
  ::setenv("BRIMVALE_SETUP", "1", 1);
  SetupFinish finish{install / "brimvale", app_dir_, {}};
  // Only regular files outside the user's photo and Notes are listed; tree_of marks directories
  // with "/", so they are skipped. The checks below still expect lib/ to be gone.
  for (const auto& [rel, text] : tree_of(app_dir_))
    if (rel != "holiday.jpg" && !rel.starts_with("Notes") && text != "/") finish.cleanup_files.push_back(rel);
  carry_out_setup_finish(finish, 2147483000u);  // a process that is long gone
  ::unsetenv("BRIMVALE_SETUP");
  // The launcher runs detached, so the test polls. The shell creates the marker before echo writes
  // to it, so the size check avoids reading it empty.
  ASSERT_TRUE(eventually(
      [&] { return fs::exists(install / "started.marker") && fs::file_size(install / "started.marker") > 0; }));
  EXPECT_EQ(read_text(install / "started.marker"), "started setup=unset\n");
  ASSERT_TRUE(eventually([&] { return !fs::exists(app_dir_ / "lib") && !fs::exists(app_dir_ / "brimvale"); }));
  // The Downloads folder itself must survive: tree_of would throw on a missing root, and only the
  // user's entries are left in it.
  EXPECT_EQ(tree_of(app_dir_),
            (std::map<std::string, std::string>{
                {"Notes", "/"}, {"Notes/todo.txt", "the user's notes"}, {"holiday.jpg", "the user's photo"}}));
}

// release-files.txt now names a file that does not exist, so copying fails partway. The old
// installation must compare equal entry for entry, no staging folder may be left, setup mode
// continues, and no exit is requested.
TEST_F(InstallerTest, FailedCopyLeavesTheInstallationAsItWas) {
  const fs::path install = home() / "apps" / "Brimvale";
  write(install / "brimvale", "old program", true);
  write(install / "release-files.txt", "brimvale\n");
  const auto before = tree_of(install);
  write(app_dir_ / "release-files.txt", "brimvale\nmissing-part.so\n");
  const auto e = error("finish_setup", {{"installDir", install.string()}});
  EXPECT_EQ(e["code"], "IO_ERROR");
  EXPECT_TRUE(e["message"].get<std::string>().starts_with("Could not copy " + (app_dir_ / "missing-part.so").string()));
  EXPECT_EQ(tree_of(install), before);
  EXPECT_FALSE(fs::exists(partial_folder_for(install)));
  EXPECT_TRUE(ok("is_setup_mode").get<bool>());
  EXPECT_FALSE(app_->program_exit.requested());
}

// Each choice is refused before anything happens. First, a folder inside the running app's folder.
// Second, home, which resolves to home/Brimvale and so contains the running copy at
// home/Brimvale/inner. Third, home/Mine, which resolves to home/Mine/Brimvale, a folder holding a
// file that is not an installation.
TEST_F(InstallerTest, RefusedChoicesTouchNothing) {
  write(home() / "Mine" / "Brimvale" / "diary.txt", "private");
  struct Case {
    fs::path app;  // the folder the installer runs from
    std::string dir;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {app_dir_, (app_dir_ / "sub").string(), "Choose a folder outside the current install location."},
           {home() / "Brimvale" / "inner", home().string(),
            "The selected folder contains the current install. Choose a different folder."},
           {app_dir_, (home() / "Mine").string(),
            "The selected folder already holds other files. Choose an empty folder or an existing Brimvale "
            "installation."}}) {
    app_->startup.executable = c.app / "brimvale";
    EXPECT_EQ(error("finish_setup", {{"installDir", c.dir}}),
              (nlohmann::ordered_json{{"code", "INVALID_PATH"}, {"message", c.message}}))
        << c.dir;
  }
  EXPECT_EQ(read_text(home() / "Mine" / "Brimvale" / "diary.txt"), "private");
  // At most one progress event may appear across all three refusals, so no copying was ever
  // reported.
  EXPECT_TRUE(events_->payloads("setup-install-progress").size() <= 1u);

  // A normal window must not be able to move the installation.
  app_->setup_ui.active = false;
  // With the setup window inactive the command fails with NOT_IN_SETUP; the missing home/apps
  // shows that nothing was created first.
  EXPECT_EQ(error("finish_setup", {{"installDir", (home() / "apps").string()}})["code"], "NOT_IN_SETUP");
  EXPECT_FALSE(fs::exists(home() / "apps"));
}

// The chosen folder, trailing slash dropped, is the one the app runs from, so nothing is copied
// and install.ini is not written; only preparing, finishing and launching are reported, yet
// completion and exit still happen.
TEST_F(InstallerTest, ChoosingTheApplicationFolderFinishesInPlace) {
  const fs::path app = home() / "Brimvale";
  write(app / "brimvale", "program", true);
  write(app / ".setup-pending", "");
  app_->startup.executable = app / "brimvale";
  ASSERT_TRUE(ok("finish_setup", {{"installDir", app.string() + "/"}}).is_null());
  using P = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(progress(), (P{{12, "preparing"}, {55, "finishing"}, {100, "launching"}}));
  EXPECT_TRUE(app_->settings.load().setupCompleted);
  EXPECT_FALSE(fs::exists(app / ".setup-pending"));
  EXPECT_FALSE(fs::exists(home() / "config" / "brimvale" / "install.ini"));
  EXPECT_TRUE(app_->program_exit.requested());
}

}  // namespace
}  // namespace brimvale::test
