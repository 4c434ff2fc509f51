/*
 * Tests reading version strings from raw client bytes and the check_wow_version command. The
 * helpers build UTF-16LE key/value entries and a minimal MZ-prefixed file. Tests pass these to the
 * parsing functions directly or write them into a game folder the fixture makes. The expected
 * results show a cleaned version comes back only for a .exe MZ file whose product name or
 * description names the game and that sits in a recognised game folder. Other paths answer null,
 * and an unreadable file is an error.
 */
#include "game/wow_version.h"
#include "errors/command_error.h"
#include "game_folders_process_helpers.h"
#include "game_folders_test_support.h"

#include <gtest/gtest.h>

namespace brimvale::testing {
namespace {

using json = nlohmann::ordered_json;  // key order is part of the answer

// Each ASCII byte becomes one 16-bit little-endian unit by following it with a zero byte.
std::string utf16le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// A version-resource-like entry: key, zero padding to a 32-bit boundary, value, zero unit.
std::string entry(const std::string& key, const std::string& value) {
  return utf16le(key) + std::string(4, '\0') + utf16le(value) + std::string(2, '\0');
}

// A tiny stand-in for a client executable: the MZ mark, filler, then the version strings.
std::string fake_exe(const std::string& product, const std::string& description, const std::string& product_version,
                     const std::string& file_version) {
  std::string bytes = "MZ" + std::string(61, '\x90');  // odd length: keys land on odd offsets
  if (!product.empty()) bytes += entry("ProductName", product);
  if (!description.empty()) bytes += entry("FileDescription", description);
  if (!product_version.empty()) bytes += entry("ProductVersion", product_version);
  if (!file_version.empty()) bytes += entry("FileVersion", file_version);
  return bytes + std::string(16, '\0');
}

TEST(VersionStrings, ReadFromRawBytes) {
  // 'x' is 1 byte and the first entry is 40 bytes, so after 'yz' both keys start at odd offsets.
  // The reader must still find them, and it takes the first.
  const std::string decoy = "x" + entry("ProductVersion", "1.0") + "yz" + entry("ProductVersion", "2.0");
  EXPECT_EQ(read_version_string(decoy, "ProductVersion"), "1.0");  // first occurrence wins
  EXPECT_EQ(read_version_string(decoy, "FileVersion"), "");
  // Values are cut to 100 characters before trimming: 99 spaces plus 'AB' is cut to 99 spaces plus
  // 'A', which trims to 'A'.
  EXPECT_EQ(read_version_string(entry("FileVersion", std::string(150, 'A')), "FileVersion"), std::string(100, 'A'));
  EXPECT_EQ(read_version_string(entry("FileVersion", std::string(99, ' ') + "AB"), "FileVersion"), "A");
  // A lone surrogate is replaced; the value also ends at the end of the bytes.
  EXPECT_EQ(read_version_string(utf16le("Key") + std::string("\x00\xD8", 2) + utf16le("v"), "Key"),
            "\xEF\xBF\xBD"
            "v");
  // A key with nothing after it gives an empty value rather than reading past the end.
  EXPECT_EQ(read_version_string(utf16le("Key"), "Key"), "");

  // Commas become dots and the ends are trimmed, but the blanks after commas stay; all-blank text
  // gives no version.
  EXPECT_EQ(clean_version(" 3, 3, 5, 12340 "), "3. 3. 5. 12340");
  EXPECT_EQ(clean_version("  "), std::nullopt);
  // The product check ignores case and matches inside longer text.
  EXPECT_TRUE(is_wow_product("Blizzard WORLD OF WARCRAFT client"));
  EXPECT_FALSE(is_wow_product("World of Tanks"));
}

class ClientVersion : public GameFolderApp {
protected:
  void SetUp() override {
    GameFolderApp::SetUp();
    game = make_game(tmp.path());
  }
  json check(const fs::path& p) { return ok("check_wow_version", {{"filePath", p.string()}}); }
  fs::path game;
};

TEST_F(ClientVersion, RecognisesClientsInGameFolders) {
  const std::string wotlk = fake_exe("World of Warcraft", "", "3, 3, 5, 12340", "9.9");
  struct Case {
    std::string name;
    std::string bytes;
    json expected;
  };
  // The extension must be exactly '.exe' at the end, in any case. A blank ProductVersion falls
  // back to FileVersion ('4,3,4,15595' gives '4.3.4.15595'), and a matching description stands in
  // for an empty product name.
  const std::vector<Case> cases = {
      {"Wow.exe", wotlk, "3. 3. 5. 12340"},
      {"Wow.EXE", wotlk, "3. 3. 5. 12340"},
      {"Desc.exe", fake_exe("", "World of Warcraft Retail", "1.12.1", ""), "1.12.1"},
      {"FileVer.exe", fake_exe("World of Warcraft", "", "   ", "4,3,4,15595"), "4.3.4.15595"},
      {"NoVer.exe", fake_exe("World of Warcraft", "", "", ""), nullptr},
      {"Other.exe", fake_exe("Some Editor", "An editor", "1.0", "1.0"), nullptr},
      {"NotMZ.exe", "ZM" + fake_exe("World of Warcraft", "", "1.0", "").substr(2), nullptr},
      {"Wow.exe.bak", wotlk, nullptr},
      {"Wow", wotlk, nullptr},
      {".exe", wotlk, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_text(game / c.name, c.bytes);
    EXPECT_EQ(check(game / c.name), c.expected);
  }
  // Separators are only normalised: runs of '/' are fine.
  EXPECT_EQ(ok("check_wow_version", {{"filePath", game.string() + "//Wow.exe"}}), "3. 3. 5. 12340");

  // A client copied out of any game folder is not recognised, while a folder holding
  // wtf/Config.wtf counts as one.
  write_text(tmp.path() / "Loose" / "Wow.exe", wotlk);  // copied out of its game folder
  EXPECT_EQ(check(tmp.path() / "Loose" / "Wow.exe"), nullptr);
  write_text(tmp.path() / "Lower" / "wtf" / "Config.wtf", "");
  write_text(tmp.path() / "Lower" / "Wow.exe", wotlk);
  EXPECT_EQ(check(tmp.path() / "Lower" / "Wow.exe"), "3. 3. 5. 12340");
  // A folder with a .exe name, a missing file and an empty path all answer null instead of an
  // error.
  fs::create_directories(game / "Folder.exe");
  EXPECT_EQ(check(game / "Folder.exe"), nullptr);
  EXPECT_EQ(check(game / "Missing.exe"), nullptr);
  EXPECT_EQ(ok("check_wow_version", {{"filePath", ""}}), nullptr);
}

TEST_F(ClientVersion, UnreadableClientIsAnError) {
  // Root is needed to run as nobody; with owner-only read, the command must throw
  // PERMISSION_DENIED rather than answer null.
  if (!running_as_root()) GTEST_SKIP() << "needs root to make a file another user cannot read";
  write_text(game / "Wow.exe", fake_exe("World of Warcraft", "", "1.0", ""));
  fs::permissions(game / "Wow.exe", fs::perms::owner_read);
  open_path_for_nobody(tmp.path(), game);
  const std::string code = run_as_nobody([&] {
    try {
      check_wow_version((game / "Wow.exe").string());
    } catch (const CommandError& e) {
      return e.code();
    }
    // 'read' marks a call that returned without throwing.
    return std::string("read");
  });
  EXPECT_EQ(code, "PERMISSION_DENIED");
}

}  // namespace
}  // namespace brimvale::testing
