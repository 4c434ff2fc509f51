/*
 * Tests process_match_form, which turns a path into a form for comparison, and
 * find_client_processes, which picks from a process snapshot the entries that are the game client
 * at a given executable path. The table cases show the rules in force: an exact path match after
 * normalising wins over file names that start with or contain the client's stem, and a folder
 * whose name only extends the client's folder name does not match. Wine processes count when their
 * name or command line points at the client, but not for the working directory alone. A last test
 * checks that a real snapshot lists this test process with its details.
 */
#include "game/client_process_finder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace brimvale {
namespace {

using platform::ProcessInfo;

// Fields go in the order pid, executable path, name, arguments, working directory. Arguments and
// working directory default to empty and unknown.
ProcessInfo proc(std::uint32_t pid, std::string exe, std::string name, std::vector<std::string> args = {},
                 std::optional<std::string> cwd = std::nullopt) {
  return {pid, std::move(exe), std::move(name), std::move(args), std::move(cwd)};
}

TEST(ProcessMatchForm, NormalisesSeparatorsCaseAndBlanks) {
  // Blanks are trimmed, letters lowercased, backslashes turned into slashes and repeated
  // separators collapsed.
  EXPECT_EQ(process_match_form("  C:\\Games\\\\WoW\\Wow.EXE "), "c:/games/wow/wow.exe");
  EXPECT_EQ(process_match_form("/games//WoW///Wow.exe"), "/games/wow/wow.exe");
  // A leading pair of separators stays as "//", while repeats later in the path collapse to one.
  EXPECT_EQ(process_match_form("\\\\server\\\\share\\x"), "//server/share/x");
}

struct FinderCase {
  const char* label;
  const char* exe_path;
  std::vector<ProcessInfo> snapshot;
  std::vector<std::uint32_t> expected;
};

// Makes gtest print the case label instead of the raw bytes of the struct.
void PrintTo(const FinderCase& c, std::ostream* os) { *os << c.label; }

class FinderTable : public ::testing::TestWithParam<FinderCase> {};

TEST_P(FinderTable, SelectsTheClientProcesses) {
  const auto& c = GetParam();
  EXPECT_EQ(find_client_processes(c.snapshot, c.exe_path), c.expected) << c.label;
}

const char* const kExe = "/Games/WoW/Wow.exe";

INSTANTIATE_TEST_SUITE_P(
    Rules, FinderTable,
    ::testing::Values(
        FinderCase{"same file, other letter case and slashes",
                   kExe,
                   {proc(10, "/games//WOW/wow.EXE", "wow.exe"), proc(11, "/usr/bin/bash", "bash")},
                   {10}},
        FinderCase{"windows-style client path",
                   "C:\\Games\\WoW\\Wow.exe",
                   {proc(12, "c:/games/wow/WOW.EXE", "WOW.EXE")},
                   {12}},
        FinderCase{"same file name in an unrelated folder",
                   kExe,
                   {proc(13, "/Other/WoW/Wow.exe", "Wow.exe", {"/Other/WoW/Wow.exe"}, "/Other/WoW")},
                   {}},
        FinderCase{"the client of a sibling installation whose folder name extends ours",
                   kExe,
                   {proc(25, "/Games/WoW2/Wow.exe", "Wow.exe", {"/Games/WoW2/Wow.exe"}, "/Games/WoW2")},
                   {}},
        FinderCase{"an exact match wins over a stem match",
                   kExe,
                   {proc(14, "/Games/WoW/Wow-64.exe", "Wow-64.exe"), proc(15, "/Games/WoW/Wow.exe", "Wow.exe")},
                   {15}},
        FinderCase{"file name starting with the stem, in snapshot order",
                   kExe,
                   {proc(17, "/Games/WoW/WowB.exe", "WowB.exe"), proc(16, "/Games/WoW/Wow-64.exe", "Wow-64.exe"),
                    proc(18, "/Games/WoW/Launcher-wow.exe", "Launcher-wow.exe")},
                   {17, 16}},
        FinderCase{"file name containing the stem", kExe, {proc(19, "/Games/WoW/Bin/NewWow.exe", "NewWow.exe")}, {19}},
        FinderCase{"wine preloader started from the game folder",
                   kExe,
                   {proc(20, "/usr/lib/wine/wine64-preloader", "Wow.exe", {"C:\\Games\\WoW\\Wow.exe"}, "/Games/WoW")},
                   {20}},
        FinderCase{"wine with the client path on its command line",
                   kExe,
                   {proc(21, "/usr/bin/wine64", "wine64", {"wine64", "/Games/WoW/Wow.exe"}, "/")},
                   {21}},
        FinderCase{"wine client inside a prefix",
                   kExe,
                   {proc(22, "/usr/bin/wine64-preloader", "wine64-preloader",
                         {"wine64", "/root/.wine/drive_c/WoW/Wow.exe"}, "/root")},
                   {22}},
        FinderCase{"wine running another program",
                   kExe,
                   {proc(23, "/usr/bin/wine64", "wine64", {"wine64", "C:\\windows\\notepad.exe"}, "/Games/WoW")},
                   {}},
        FinderCase{"an editor with the client path open is not the client",
                   kExe,
                   {proc(24, "/usr/bin/vim", "vim", {"vim", "/Games/WoW/Wow.exe"}, "/Games/WoW")},
                   {}},
        FinderCase{"processes without a known executable take no part",
                   kExe,
                   {proc(25, "", "Wow.exe", {"/Games/WoW/Wow.exe"}, "/Games/WoW")},
                   {}}),
    [](const ::testing::TestParamInfo<FinderCase>& info) { return "case" + std::to_string(info.index); });

TEST(ProcessSnapshot, ListsThisProcessWithItsDetails) {
  const auto snapshot = platform::snapshot_processes();
  const auto self = static_cast<std::uint32_t>(::getpid());
  auto it = std::find_if(snapshot.begin(), snapshot.end(), [&](const ProcessInfo& p) { return p.pid == self; });
  ASSERT_NE(it, snapshot.end());
  // The reported executable is compared with the target of the /proc/self/exe link.
  EXPECT_EQ(it->exe_path, std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_FALSE(it->name.empty());
  ASSERT_FALSE(it->args.empty());
  ASSERT_TRUE(it->cwd.has_value());
  EXPECT_EQ(*it->cwd, std::filesystem::current_path().string());
}

}  // namespace
}  // namespace brimvale
