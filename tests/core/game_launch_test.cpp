/*
 * Checks how the client's server address is written into the game's files and how the client is
 * started through Wine. with_portal_line is pure text rewriting of Config.wtf content.
 * write_realmlist_files writes Data/<locale>/realmlist.wtf, edits WTF/Config.wtf, does both or
 * does neither, depending on the client kind. The launch_exe command checks the executable and the
 * address first, then writes those files, then starts Wine. The tests swap Wine, through the WINE
 * variable, for a script that records how it was started.
 */
#include "game/game_launch.h"
#include "game_test_support.h"

namespace brimvale::game_test {
namespace {

using namespace std::chrono_literals;

// Waits for a file that a started process writes; the process runs on its own and moves
// the finished file into place, so once it exists it is complete.
bool wait_for_file(const fs::path& p) {
  // The loop polls 400 times at 25 ms, so it waits up to 10 s. The error_code form keeps a failing
  // check from throwing; on time-out the function returns false.
  for (int i = 0; i < 400; ++i) {
    std::error_code ec;
    if (fs::exists(p, ec)) return true;
    std::this_thread::sleep_for(25ms);
  }
  return false;
}

// Splits the text on '\n'. A final newline adds no empty last line, so "a\nb\n" gives {"a", "b"},
// while empty lines in the middle are kept. Empty text gives an empty vector.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return out;
}

// Existing portal lines are removed whatever their case or indent, but portalX survives because
// the whole name must match. Realmlist lines go only when drop_realmlist is set. The portal line
// is added last with no trailing newline, trailing empty lines are removed, and each kept line
// keeps its own "\r".
TEST(PortalLine, KeepsOtherLinesAndAppendsThePortalLast) {
  struct Case {
    const char* label;
    std::string config;
    bool drop_realmlist;
    std::string expected;
  } cases[] = {
      {"empty file", "", false, "SET portal \"logon.example.org\""},
      {"old portal lines in any case or indent go, realmlist stays",
       "SET realmlist \"old\"\n  set portal \"a\"\nSet Portal \"b\"\nSET portalX \"keep\"\nSET gxApi \"D3D9\"\n", false,
       "SET realmlist \"old\"\nSET portalX \"keep\"\nSET gxApi \"D3D9\"\nSET portal \"logon.example.org\""},
      {"realmlist lines go too when asked", "SET realmlist \"old\"\n\tset REALMLIST x\nSET gxApi \"D3D9\"", true,
       "SET gxApi \"D3D9\"\nSET portal \"logon.example.org\""},
      {"trailing empty lines go, carriage returns stay", "SET a \"1\"\r\nSET b \"2\"\r\n\n\n\n", false,
       "SET a \"1\"\r\nSET b \"2\"\r\nSET portal \"logon.example.org\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_portal_line(c.config, "logon.example.org", c.drop_realmlist), c.expected) << c.label;
  }
}

class RealmlistFiles : public GameFixture {};

// Rows by kind: "wotlk" and "" write only the locale file. "LEGION" edits only Config.wtf and
// keeps its realmlist. "mop" does both and drops the realmlist. Both classic kinds write nothing.
TEST_F(RealmlistFiles, WritesTheFilesEachClientKindReads) {
  const std::string config = "SET realmlist \"old\"\nSET portal \"old\"\nSET gxApi \"D3D9\"\n";
  struct Case {
    const char* kind;
    bool locale_file;
    std::optional<std::string> config_after;  // nothing: Config.wtf untouched
  } cases[] = {
      {"wotlk", true, std::nullopt},
      {"", true, std::nullopt},
      {"LEGION", false, "SET realmlist \"old\"\nSET gxApi \"D3D9\"\nSET portal \"logon.example.org\""},
      {"mop", true, "SET gxApi \"D3D9\"\nSET portal \"logon.example.org\""},
      {"wotlk-classic", false, std::nullopt},
      {"legion-classic", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Data is rebuilt and Config.wtf rewritten for every row, so no row sees files left by the one
    // before.
    fs::remove_all(game_ / "Data");
    fs::create_directories(game_ / "Data" / "enUS");
    write_text(game_ / "WTF" / "Config.wtf", config);
    write_realmlist_files(game_, c.kind, "logon.example.org");
    const fs::path realmlist = game_ / "Data" / "enUS" / "realmlist.wtf";
    EXPECT_EQ(fs::exists(realmlist), c.locale_file);
    if (c.locale_file) {
      EXPECT_EQ(read_text(realmlist), "set realmlist logon.example.org\n");
    }
    EXPECT_EQ(read_text(game_ / "WTF" / "Config.wtf"), c.config_after.value_or(config));
  }
}

TEST_F(RealmlistFiles, CreatesDataAndEnUsAndKeepsTheAddressAsGiven) {
  const fs::path bare = root_ / "Bare";
  fs::create_directories(bare / "WTF");
  // Data/enUS is created when it is missing. The address is written as given, outer blanks
  // included.
  write_realmlist_files(bare, "wotlk", "  logon.example.org  ");
  EXPECT_EQ(read_text(bare / "Data" / "enUS" / "realmlist.wtf"), "set realmlist   logon.example.org  \n");

  // A blank or empty address writes nothing: the earlier realmlist stays, and Config.wtf is not
  // created even for "mop".
  write_realmlist_files(bare, "wotlk", " \t ");
  write_realmlist_files(bare, "mop", "");
  EXPECT_EQ(read_text(bare / "Data" / "enUS" / "realmlist.wtf"), "set realmlist   logon.example.org  \n");
  EXPECT_FALSE(fs::exists(bare / "WTF" / "Config.wtf"));
}

TEST_F(RealmlistFiles, UsesTheExistingLocaleFolderInItsOwnSpelling) {
  // Only directories that are not links count as locale folders.
  fs::create_directories(game_ / "Data" / "frfr");
  fs::create_directories(game_ / "Data" / "Interface");
  write_text(game_ / "Data" / "ENGB", "a file, not a folder");
  fs::create_directory_symlink(game_ / "Data" / "Interface", game_ / "Data" / "deDE");
  // Only the real folder frfr is taken as the locale folder, and it keeps its own spelling. The
  // ENGB file and the deDE link are passed over, and the listing below shows that no new folder
  // was added.
  write_realmlist_files(game_, "tbc", "logon.example.org");
  EXPECT_TRUE(fs::exists(game_ / "Data" / "frfr" / "realmlist.wtf"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(game_ / "Data")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ENGB", "Interface", "deDE", "frfr"}));
}

class LaunchExe : public GameFixture {
protected:
  // A Wine stand-in that writes what it was started with: working folder, arguments, where
  // its standard input goes and whether it leads its own session.
  fs::path recording_wine() {
    // The record path is set on each call. The script writes to a .tmp file and then moves it into
    // place, so wait_for_file never sees a half-written record. The record holds the working
    // folder, where fd 0 points, "leader" when field 6 of /proc/$$/stat (the session id) equals
    // the script's own pid, and then the argument count and each argument.
    record_ = root_ / "launch-record.txt";
    return wine_script("set -e\nout='" + record_.string() + "'\n" +
                       "{ pwd; readlink /proc/$$/fd/0; [ \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ ] && echo leader;"
                       " printf '%s\\n' \"$#\" \"$@\"; } > \"$out.tmp\"\nmv \"$out.tmp\" \"$out\"\n");
  }
  fs::path record_;
};

TEST_F(LaunchExe, StartsTheClientThroughWineDetachedInItsFolder) {
  // Blanks and shell syntax in the path reach Wine as one plain argument.
  const fs::path game = root_ / "My Games" / "WoW $(touch pwned); x";
  fs::create_directories(game / "Data" / "enGB");
  write_text(game / "WTF" / "Config.wtf", "SET realmlist \"old\"\n");
  const fs::path exe = game / "Wow.exe";
  write_text(exe, "MZ");
  ScopedEnv wine("WINE", recording_wine().string());

  const Reply r =
      call("launch_exe",
           {{"exePath", exe.string()},
            {"serverData",
             {{"s_id", 7}, {"s_dir", game.string()}, {"s_version", "mop"}, {"s_realmlist", "logon.example.org"}}}});
  ASSERT_TRUE(r.ok()) << r.to_json_text();
  // A successful launch replies with a plain null.
  EXPECT_EQ(r.to_json_text(), "null");
  ASSERT_TRUE(wait_for_file(record_));
  // The client runs in its own folder, reads standard input from /dev/null, leads its own session,
  // and gets exactly one argument, the executable path. No file named pwned appears, so the $(...)
  // in the path was never run by a shell.
  EXPECT_EQ(lines_of(read_text(record_)),
            (std::vector<std::string>{game.string(), "/dev/null", "leader", "1", exe.string()}));
  EXPECT_FALSE(fs::exists(game / "pwned"));
  EXPECT_FALSE(fs::exists(root_ / "pwned"));

  // The existing enGB folder receives the realmlist. The backup holds only the portal line because
  // "mop" drops realmlist lines.
  EXPECT_EQ(read_text(game / "Data" / "enGB" / "realmlist.wtf"), "set realmlist logon.example.org\n");
  // The backup is taken after the rewrite, so it holds the configuration the game starts with.
  EXPECT_EQ(read_text(game / "WTF" / "Config.wtf.backup"), "SET portal \"logon.example.org\"");
}

TEST_F(LaunchExe, RealmlistProblemsNeverStopTheLaunch) {
  write_text(game_ / "WTF" / "Config.wtf", "SET a \"\xff\xfe\"\n");
  struct Case {
    const char* label;
    nlohmann::json server;
    std::string stderr_text;
  } cases[] = {
      {"Config.wtf is not UTF-8",
       {{"s_dir", game_.string()}, {"s_version", "legion"}, {"s_realmlist", "x.org"}},
       "[Brimvale] Failed to update realmlist files: stream did not contain valid UTF-8\n"},
      {"blank realmlist", {{"s_dir", game_.string()}, {"s_realmlist", "   "}}, ""},
      {"no game folder", {{"s_realmlist", "x.org"}}, ""},
      {"no server", nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedEnv wine("WINE", recording_wine().string());
    // The old record is removed so that wait_for_file sees only this row's launch.
    fs::remove(record_);
    ::testing::internal::CaptureStderr();
    const Reply r = call("launch_exe", {{"exePath", exe_.string()}, {"serverData", c.server}});
    // Only a Config.wtf that cannot be read prints a message. A blank address, no folder or no
    // server data skip the files silently, and the launch still succeeds in every row.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.stderr_text);
    ASSERT_TRUE(r.ok()) << r.to_json_text();
    EXPECT_TRUE(wait_for_file(record_));
    EXPECT_FALSE(fs::exists(game_ / "Data" / "enUS")) << "no realmlist was written";
  }
}

TEST_F(LaunchExe, RefusesBadExecutablesBeforeTouchingFiles) {
  write_text(root_ / "elsewhere" / "Wow.exe", "MZ");
  fs::create_directories(game_ / "Folder.exe");
  const nlohmann::json server = {{"s_dir", game_.string()}, {"s_realmlist", "x.org"}};
  struct Case {
    std::string exe, code, message;
  } cases[] = {
      {"", "INVALID_PATH", "Path is required."},
      {"Games/WoW/Wow.exe", "INVALID_PATH", "Path must be an absolute path."},
      {"file:///Games/WoW/Wow.exe", "INVALID_PATH", "URL paths are not allowed."},
      {(root_ / "elsewhere" / "Wow.exe").string(), "INVALID_PATH",
       "Path is not inside a World of Warcraft installation."},
      {(game_ / "Missing.exe").string(), "NOT_FOUND", "Executable file not found."},
      {(game_ / "Folder.exe").string(), "NOT_FOUND", "Executable file not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exe);
    expect_error(call("launch_exe", {{"exePath", c.exe}, {"serverData", server}}), c.code, c.message);
  }
  // Every refusal comes before any file is written, so Data stays empty.
  EXPECT_TRUE(fs::is_empty(game_ / "Data"));
  // serverData of the wrong type, such as a number for s_dir or a bare string, is rejected with
  // the Rejected kind rather than a command error.
  EXPECT_EQ(call("launch_exe", {{"exePath", exe_.string()}, {"serverData", {{"s_dir", 5}}}}).kind,
            Reply::Kind::Rejected);
  EXPECT_EQ(call("launch_exe", {{"exePath", exe_.string()}, {"serverData", "wotlk"}}).kind, Reply::Kind::Rejected);
}

TEST_F(LaunchExe, RefusesAddressesThatWouldAddLinesToTheClientFiles) {
  // Accepted addresses are a host name or IP address, an optional port, bracketed IPv6 and outer
  // blanks. Embedded newlines, quotes, inner blanks and ";" are refused, since they could add
  // lines to the client files.
  const std::pair<std::string, bool> table[] = {
      {"logon.example.org", true},
      {"  10.0.0.7:3724 ", true},
      {"[::1]:3724", true},
      {"logon_1.example-realm", true},
      {"x.org\nset realmlist evil.org", false},
      {"x.org\"\nSET accounttype \"LK", false},
      {"two words", false},
      {"x.org;rm", false},
  };
  for (const auto& [address, valid] : table) {
    SCOPED_TRACE(address);
    EXPECT_EQ(is_valid_server_address(address), valid);
    if (valid) continue;
    expect_error(call("launch_exe", {{"exePath", exe_.string()},
                                     {"serverData", {{"s_dir", game_.string()}, {"s_realmlist", address}}}}),
                 "INVALID_INPUT", "The server address may hold only a host name or IP address and an optional port.");
    EXPECT_TRUE(fs::is_empty(game_ / "Data")) << "nothing is written for a refused address";
  }
}

TEST_F(LaunchExe, ReportsMissingWineAndFailedStarts) {
  const fs::path empty_bin = root_ / "empty-bin";
  fs::create_directories(empty_bin);
  {
    // An empty WINE counts as unset, and with PATH pointing at an empty folder no Wine is found.
    ScopedEnv wine("WINE", "");
    ScopedEnv path("PATH", empty_bin.string());
    expect_error(call("launch_exe", {{"exePath", exe_.string()}}), "WINE_MISSING",
                 "Wine is required to launch World of Warcraft on Linux. Install wine64 and try again.");
  }
  {
    // A Wine whose interpreter does not exist cannot be started.
    const fs::path broken = root_ / "bin" / "broken-wine";
    write_text(broken, "#!/nonexistent/interpreter\n");
    // The execute bit is added so the start fails on the missing interpreter rather than on
    // permissions; the OS message is passed through unchanged.
    fs::permissions(broken, fs::perms::owner_all, fs::perm_options::add);
    ScopedEnv wine("WINE", broken.string());
    const Reply r = call("launch_exe", {{"exePath", exe_.string()}});
    expect_error(r, "LAUNCH_FAILED");
    EXPECT_EQ(r.value["message"], "No such file or directory (os error 2)");
  }
}

}  // namespace
}  // namespace brimvale::game_test
