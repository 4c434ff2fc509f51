/*
 * Tests the path policy on text and on real folders. Tables drive validate_input_path
 * normalization and rejection messages, the separator and drive-root helpers, path keys with
 * containment, and the entry-name rules for both path styles. The GameRoots tests build game
 * folders in a temporary directory through GameFolderApp, then check root discovery,
 * case-insensitive child lookup, AllowedPath checks against games and user data, and the AddOns
 * and undo-root rules.
 */
#include "fs/paths.h"
#include "errors/command_error.h"
#include "game_folders_test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace brimvale::testing {
namespace {

using paths::PathStyle;

// A row with normal set must be accepted as exactly that text; otherwise it must be refused with
// message.
struct InputCase {
  std::string raw;
  PathStyle style;
  std::optional<std::string> normal;  // nothing: rejected with `message`
  std::string message;
};

// Returns the message of an INVALID_PATH error that carries no path. An accepted input returns "",
// which never equals any of the non-empty expected messages.
std::string rejection(const std::string& raw, PathStyle style) {
  try {
    paths::validate_input_path(raw, style);
  } catch (const CommandError& e) {
    EXPECT_EQ(e.code(), "INVALID_PATH");
    EXPECT_FALSE(e.path().has_value());
    return e.message();
  }
  return "";
}

TEST(PathPolicy, ValidateInputPathTable) {
  const std::string required = "Path is required.";
  const std::string url = "URL paths are not allowed.";
  const std::string chars = "Path contains invalid characters.";
  const std::string absolute = "Path must be an absolute path.";
  const auto W = PathStyle::Windows;
  const auto P = PathStyle::Posix;
  const std::vector<InputCase> cases = {
      {"  \"C:\\Games\\WoW\"  ", W, "C:\\Games\\WoW", ""},
      {"\" C:\\Games\"", W, std::nullopt, absolute},  // white space inside the quotes stays
      {"c:", W, "c:\\", ""},
      {"C:Games\\WoW", W, "C:\\Games\\WoW", ""},
      {"C:/Games//WoW/", W, "C:\\Games\\WoW\\", ""},
      {"\\\\server\\\\share\\\\x", W, "\\\\server\\share\\x", ""},
      {"//server/share", W, "\\\\server\\share", ""},
      {"\\\\?\\C:\\x", W, "\\\\?\\C:\\x", ""},
      {"C:\\a?b*c", W, "C:\\a?b*c", ""},
      {"C:\\100% & more", W, "C:\\100% & more", ""},
      {"Games\\WoW", W, std::nullopt, absolute},
      {"/games/wow", W, std::nullopt, absolute},
      {"\\Games", W, std::nullopt, absolute},
      {"HTTPS://x", W, std::nullopt, url},
      {"File:C:\\x", W, std::nullopt, url},
      {"file:///C:/x", W, std::nullopt, url},
      {"C:\\a|b", W, std::nullopt, chars},
      {"\"C:\\a\"b\"", W, std::nullopt, chars},
      {"C:\\a<b", W, std::nullopt, chars},
      {"C:\\a>b", W, std::nullopt, chars},
      {"C:\\a^b", W, std::nullopt, chars},
      {"C:\\a\nb", W, std::nullopt, chars},
      {"C:\\a\rb", W, std::nullopt, chars},
      {"", W, std::nullopt, required},
      {"  \t ", W, std::nullopt, required},
      {"\"\"", W, std::nullopt, required},
      {std::string("C:\\a\0b", 6), W, std::nullopt, required},
      // Host style on Linux.
      {"/games//wow/", P, "/games/wow/", ""},
      {"  \"/games/my wow\" ", P, "/games/my wow", ""},
      {"//server/share", P, "/server/share", ""},
      {"/a\\b", P, "/a\\b", ""},  // a backslash is an ordinary name character here
      {"games/wow", P, std::nullopt, absolute},
      {"C:\\Games", P, std::nullopt, absolute},
      {"file:///tmp/x", P, std::nullopt, url},
      {"/tmp/a|b", P, std::nullopt, chars},
      {std::string("/tmp/\0x", 7), P, std::nullopt, required},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    if (c.normal) {
      EXPECT_EQ(paths::validate_input_path(c.raw, c.style), *c.normal);
    } else {
      EXPECT_EQ(rejection(c.raw, c.style), c.message);
    }
  }
}

TEST(PathPolicy, SeparatorsAndDriveRoots) {
  const auto W = PathStyle::Windows;
  // With the Windows style, any run of either separator becomes one backslash; with the Posix
  // style only slashes collapse and backslashes stay. complete_drive_root adds a root only to a
  // bare letter drive under the Windows style, which is why "C:" alone is not absolute.
  EXPECT_EQ(paths::normalize_separators("a//b\\\\c/", W), "a\\b\\c\\");
  EXPECT_EQ(paths::normalize_separators("a\\\\b//c/", PathStyle::Posix), "a\\\\b/c/");
  EXPECT_EQ(paths::complete_drive_root("C:/x", W), "C:/x");
  EXPECT_EQ(paths::complete_drive_root("1:x", W), "1:x");
  EXPECT_EQ(paths::complete_drive_root("c:", PathStyle::Posix), "c:");
  EXPECT_TRUE(paths::is_absolute_path("C:\\", W));
  EXPECT_FALSE(paths::is_absolute_path("C:", W));
  EXPECT_FALSE(paths::is_absolute_path("\\x", W));
  EXPECT_TRUE(paths::is_absolute_path("/", PathStyle::Posix));
}

TEST(PathPolicy, KeysAndContainmentTable) {
  const auto W = PathStyle::Windows;
  const auto P = PathStyle::Posix;
  // Keys use forward slashes and no trailing separator; the Windows style also lowercases, while
  // the Posix style keeps case.
  EXPECT_EQ(paths::path_key("C:\\Games\\WoW\\Interface\\AddOns\\", W), "c:/games/wow/interface/addons");
  EXPECT_EQ(paths::path_key("/Games//WoW/", P), "/Games/WoW");

  struct Case {
    std::string child, root;
    PathStyle style;
    bool within;
  };
  // Containment compares whole components, so AddOnsX is not inside AddOns. Any ".." step in child
  // or root gives false instead of being resolved, case is ignored only for the Windows style, and
  // a bare root contains everything below it.
  const std::vector<Case> cases = {
      {"C:\\WoW\\Interface\\AddOnsX", "C:\\WoW\\Interface\\AddOns", W, false},
      {"C:\\WOW\\interface\\addons\\", "c:\\wow\\Interface\\AddOns", W, true},
      {"C:\\WoW\\Interface\\AddOns\\Foo", "C:\\WoW\\Interface\\AddOns", W, true},
      {"C:\\WoW\\Interface\\AddOns\\..\\..\\x", "C:\\WoW", W, false},
      {"C:\\WoW\\x", "C:\\WoW\\..\\WoW", W, false},
      {"C:/WoW/a/../b", "C:\\WoW", W, false},
      {"C:\\x", "C:\\", W, true},
      {"/wow/Interface/AddOns/Foo", "/wow/Interface/AddOns/", P, true},
      {"/wow/interface/addons/Foo", "/wow/Interface/AddOns", P, false},
      {"/wowx", "/wow", P, false},
      {"/wow/a/../b", "/wow", P, false},
      {"/wow/..x/b", "/wow", P, true},  // `..x` is a name, not a parent step
      {"/x", "/", P, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.child + " in " + c.root);
    EXPECT_EQ(paths::is_within(c.child, c.root, c.style), c.within);
  }
}

TEST(PathPolicy, EntryNames) {
  // Safe names are non-empty and contain no leading dot, no "..", no separator of either style and
  // no NUL, under both styles.
  for (std::string name : {"MyAddon", "My-Addon_2", "Bag & Co 100%", "Ünïcode", "x.y"}) {
    EXPECT_TRUE(paths::is_safe_folder_name(name)) << name;
  }
  for (const std::string& name :
       std::vector<std::string>{"", ".hidden", "..", "a..b", "a/b", "a\\b", std::string("a\0b", 3), ".git"}) {
    EXPECT_FALSE(paths::is_safe_folder_name(name)) << name;
    EXPECT_FALSE(paths::is_safe_folder_name(name, PathStyle::Windows)) << name;
  }
  // Internal names: the classic, undo and mods names match in any letter case, as the table shows.
  // The trash and write-test prefixes match only in lower case, and a longer name or a cut-short
  // prefix does not match.
  for (std::string name : {".BRIMVALE-CLASSIC", ".brimvale-undo", ".Brimvale-Mods", ".__brimvale_trash__x-1",
                           ".__brimvale_writetest_17"}) {
    EXPECT_TRUE(paths::is_internal_entry_name(name)) << name;
  }
  for (std::string name : {".__BRIMVALE_TRASH__x", "Bagger", ".brimvale-undox", ".__brimvale_writetes"}) {
    EXPECT_FALSE(paths::is_internal_entry_name(name)) << name;
  }
}

class GameRoots : public GameFolderApp {};

TEST_F(GameRoots, FindGameRootFromAnyPathInside) {
  const fs::path game = tmp.path() / "Games" / "WoW";
  fs::create_directories(game / "wtf");  // any letter case marks the root
  write_text(game / "Wow.exe", "MZ");
  fs::create_directories(tmp.path() / "Elsewhere");

  // The lookup walks up from any path below the game, even one that does not exist yet, and a file
  // path or trailing slash gives the same root; outside any game it returns an empty optional.
  EXPECT_EQ(paths::find_game_root(game / "Interface" / "AddOns" / "New" / "x.lua"), game);  // not there yet
  EXPECT_EQ(paths::find_game_root(game / "Wow.exe"), game);
  EXPECT_EQ(paths::find_game_root(game), game);
  EXPECT_EQ(paths::find_game_root(paths::from_text(paths::path_text(game) + "/")), game);
  EXPECT_FALSE(paths::find_game_root(tmp.path() / "Elsewhere" / "x"));
  // A `..` would let a path below the game name a place outside it.
  EXPECT_FALSE(paths::find_game_root(game / "wtf" / ".." / ".." / "Elsewhere" / "x"));
  try {
    // require_game_root turns the empty lookup into an INVALID_PATH error with a fixed message.
    paths::require_game_root(tmp.path() / "Elsewhere");
    FAIL() << "expected a rejection";
  } catch (const CommandError& e) {
    EXPECT_EQ(e.code(), "INVALID_PATH");
    EXPECT_EQ(e.message(), "Path is not inside a World of Warcraft installation.");
  }
}

TEST_F(GameRoots, ChildLookupIgnoresCaseAndKind) {
  const fs::path game = tmp.path() / "WoW";
  fs::create_directories(game / "interface" / "addons");
  write_text(game / "Data", "a file, not a folder");
  write_text(game / "WOW.EXE", "MZ");
  write_text(game / std::string("bad\xff\xfe"), "");  // a name that is not UTF-8

  // Lookups ignore case but check the kind, so the file "Data" is not found as a directory.
  // child_dir_or_join falls back to joining the given name, and addons_dir_for_game keeps the
  // on-disk case or uses Interface/AddOns when nothing exists.
  EXPECT_EQ(paths::find_child_dir_ci(game, "Interface"), game / "interface");
  EXPECT_FALSE(paths::find_child_dir_ci(game, "Data"));
  EXPECT_EQ(paths::find_child_file_ci(game, "Wow.exe"), game / "WOW.EXE");
  EXPECT_EQ(paths::child_dir_or_join(game, "WTF"), game / "WTF");
  EXPECT_EQ(paths::addons_dir_for_game(game), game / "interface" / "addons");
  EXPECT_EQ(paths::addons_dir_for_game(tmp.path() / "Fresh"), tmp.path() / "Fresh" / "Interface" / "AddOns");
  // path_text replaces each of the two invalid bytes with a replacement sequence instead of
  // passing them through.
  EXPECT_EQ(paths::path_text(game / std::string("bad\xff\xfe")),
            paths::path_text(game) + "/bad\xEF\xBF\xBD\xEF\xBF\xBD");
}

// A path is allowed after normalization when it lies under a game or the user data folder. A ".."
// that leads out gets the outside message, and a relative path fails earlier with the
// absolute-path message.
TEST_F(GameRoots, AllowedRootsAreGamesAndUserData) {
  const fs::path game = make_game(tmp.path());
  fs::create_directories(tmp.path() / "Outside");
  const std::string outside = "Path is outside the WoW installation and application data directories.";
  auto allowed = [&](const std::string& raw) -> std::string {
    try {
      return paths::AllowedPath::check(raw, app->user_data).text();
    } catch (const CommandError& e) {
      return "error: " + e.message();
    }
  };
  const std::string g = game.string();
  EXPECT_EQ(allowed(" \"" + g + "//Interface/AddOns/New\" "), g + "/Interface/AddOns/New");
  EXPECT_EQ(allowed(user_data_dir().string() + "/cache.zip"), user_data_dir().string() + "/cache.zip");
  EXPECT_EQ(allowed(tmp.path().string() + "/Outside/x"), "error: " + outside);
  EXPECT_EQ(allowed(g + "/Interface/../../Outside/x"), "error: " + outside);
  EXPECT_EQ(allowed(user_data_dir().string() + "/../x"), "error: " + outside);
  EXPECT_EQ(allowed("relative/x"), "error: Path must be an absolute path.");
}

TEST_F(GameRoots, AllowedPathKeepsItsNormalTextAndPath) {
  const std::string g = make_game(tmp.path()).string();
  const struct {
    std::string raw;
    std::string text;
  } cases[] = {
      {" \"" + g + "//Interface/AddOns/New\" ", g + "/Interface/AddOns/New"},
      {g + "/Interface/AddOns/", g + "/Interface/AddOns/"},
      {g + "/Interface/AddOns/Caf\xC3\xA9", g + "/Interface/AddOns/Caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    const auto allowed = paths::AllowedPath::check(c.raw, app->user_data);
    EXPECT_EQ(allowed.text(), c.text);
    EXPECT_EQ(allowed.path(), paths::from_text(c.text));
    // The conversion to fs::path yields the very object path() returns, as the matching addresses
    // show.
    EXPECT_EQ(&static_cast<const fs::path&>(allowed), &allowed.path());
  }
}

TEST_F(GameRoots, AddOnsAndUndoRoot) {
  const fs::path game = make_game(tmp.path());
  auto message = [](auto&& f) -> std::string {
    try {
      f();
    } catch (const CommandError& e) {
      return e.message();
    }
    return "";
  };
  // Any letter case of Interface/AddOns, with a trailing slash, is accepted and returned
  // unchanged; a folder below AddOns, or one under a folder merely starting with interface, is
  // refused.
  const fs::path upper = paths::from_text(game.string() + "/interface/ADDONS/");
  EXPECT_EQ(paths::validate_addons_dir(upper), upper);
  EXPECT_EQ(message([&] { paths::validate_addons_dir(game / "Interface" / "AddOns" / "Foo"); }),
            "Invalid AddOns directory");
  fs::create_directories(tmp.path() / "Loose" / "Interface" / "AddOns");
  // Interface alone marks a root, so a loose Interface/AddOns counts as an installation.
  EXPECT_NO_THROW(paths::validate_addons_dir(tmp.path() / "Loose" / "Interface" / "AddOns"));
  fs::create_directories(tmp.path() / "Plain" / "interfacex" / "AddOns");
  EXPECT_EQ(message([&] { paths::validate_addons_dir(tmp.path() / "Plain" / "interfacex" / "AddOns"); }),
            "Invalid AddOns directory");
  // The undo root sits in the Interface folder under its on-disk name, lower case here; the
  // filesystem root has no AddOns parent and is refused.
  EXPECT_EQ(paths::undo_root_for(upper), game / "interface" / ".brimvale-undo");
  EXPECT_EQ(message([&] { paths::undo_root_for("/"); }), "Invalid AddOns directory");
}

}  // namespace
}  // namespace brimvale::testing
