/*
 * Runs the app's file-system commands by name with JSON arguments through the fixture's call, ok
 * and error helpers, and checks the value or the error object each returns. SetUp builds a small
 * game tree under home(), and every test works inside it or deliberately outside it. The tests
 * cover folder checks, existence, reads, writes, listings, copies, deletes, modification times,
 * saved ZIP names and ZIP extraction. Most tests are tables: a Case array walked in a loop, with
 * the input streamed into each failure message so a failing row names itself.
 */
#include "test_support.h"
#include "util/base64.h"
#include "zip_fixtures.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace brimvale::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A small game installation: Game/{Data,WTF,Interface/AddOns}.
class FileCommandsTest : public AppFixture {
protected:
  // The base setup runs first so that home() is ready. create_directories also makes the missing
  // Interface parent, so Interface/AddOns and Data exist but WTF does not.
  void SetUp() override {
    AppFixture::SetUp();
    game = home() / "Games" / "WoW";
    addons = game / "Interface" / "AddOns";
    fs::create_directories(addons);
    fs::create_directories(game / "Data");
  }
  // Command arguments are JSON strings, so paths are passed as text.
  std::string p(const fs::path& path) const { return path.string(); }

  fs::path game, addons;
};

// The folders are found in any letter case: Other has lower-case interface/addons, and
// OnlyInterface has only INTERFACE, so the AddOns check fails there. A blank path answers false
// rather than an error, and a trailing "//" still finds the folders.
TEST_F(FileCommandsTest, GameFolderChecksFindFoldersInAnyCase) {
  const auto other = home() / "Other";
  fs::create_directories(other / "interface" / "addons");
  fs::create_directories(home() / "OnlyInterface" / "INTERFACE");
  struct Case {
    std::string dir;
    bool interface, addons;
  };
  const Case cases[] = {{p(game), true, true},
                        {p(other), true, true},
                        {p(home() / "OnlyInterface"), true, false},
                        {p(home() / "none"), false, false},
                        {"   ", false, false},
                        {p(game) + "//", true, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(ok("check_interface_folder", {{"directoryPath", c.dir}}), c.interface) << c.dir;
    EXPECT_EQ(ok("check_addons_folder", {{"directoryPath", c.dir}}), c.addons) << c.dir;
  }
}

TEST_F(FileCommandsTest, EnsureAndResolveAddOnsReuseExistingSpellings) {
  const auto other = home() / "Other";
  fs::create_directories(other / "interface" / "addons");
  write_text(other / "Wow.exe", "MZ");
  ok("ensure_addons_folder", {{"directoryPath", p(other)}});
  // There are still only two entries, so the command reused the existing lower-case
  // interface/addons instead of adding a second Interface spelling.
  EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 2);  // interface + Wow.exe

  const auto fresh = home() / "Fresh";
  fs::create_directories(fresh);
  ok("ensure_addons_folder", {{"directoryPath", p(fresh)}});
  EXPECT_TRUE(fs::is_directory(fresh / "Interface" / "AddOns"));

  EXPECT_EQ(error("ensure_addons_folder", {{"directoryPath", " "}}).dump(),
            R"({"code":"INVALID_PATH","message":"Game directory is required."})");
  EXPECT_EQ(error("ensure_addons_folder", {{"directoryPath", p(home() / "missing")}})["message"],
            "Game directory does not exist.");

  // Given a path to Wow.exe, the executable's folder is used. For a folder that does not exist,
  // the default Interface/AddOns spelling is returned without being created.
  EXPECT_EQ(ok("resolve_addons_dir", {{"directoryPath", p(other / "Wow.exe")}}), p(other / "interface" / "addons"));
  EXPECT_EQ(ok("resolve_addons_dir", {{"directoryPath", p(home() / "Gone" / "Wow.EXE")}}),
            p(home() / "Gone" / "Interface" / "AddOns"));
  EXPECT_EQ(ok("resolve_addons_dir", {{"directoryPath", p(game)}}), p(addons));
  EXPECT_EQ(error("resolve_addons_dir", {{"directoryPath", ""}})["code"], "INVALID_PATH");
}

TEST_F(FileCommandsTest, ExistenceAnswersFalseForRefusedPaths) {
  write_text(addons / "A" / "A.toc", "x");
  write_text(home() / "elsewhere.txt", "x");
  struct Case {
    std::string path;
    bool exists;
  };
  // Only the AddOns tree is readable, so home()/elsewhere.txt answers false even though it exists.
  // The last row starts inside AddOns as text but climbs out with "..", and it must also answer
  // false.
  const Case cases[] = {{p(addons / "A" / "A.toc"), true},
                        {p(addons / "A"), true},
                        {p(addons / "B"), false},
                        {p(home() / "elsewhere.txt"), false},
                        {"relative/x", false},
                        {"https://example.com/x", false},
                        {p(addons / ".." / ".." / ".." / "elsewhere.txt"), false}};
  for (const auto& c : cases) {
    EXPECT_EQ(ok("fs_exists", {{"filePath", c.path}}), c.exists) << c.path;
    // Both commands get the same table, so they must refuse the same paths.
    EXPECT_EQ(ok("wow_file_exists", {{"filePath", c.path}}), c.exists) << c.path;
  }
}

TEST_F(FileCommandsTest, TextAndBinaryReads) {
  write_text(addons / "bom.txt", "\xEF\xBB\xBFhello");
  write_text(addons / "latin1.txt", "caf\xE9");
  // fs_read_text returns the bytes unchanged, leading bytes included. The next line checks that
  // read_wow_text_file refuses latin1.txt, and fs_read_base64 returns that same file encoded.
  EXPECT_EQ(ok("fs_read_text", {{"filePath", p(addons / "bom.txt")}}), "\xEF\xBB\xBFhello");
  EXPECT_EQ(error("read_wow_text_file", {{"filePath", p(addons / "latin1.txt")}})["code"], "IO_ERROR");
  EXPECT_EQ(error("fs_read_text", {{"filePath", p(addons / "none.txt")}})["code"], "NOT_FOUND");
  EXPECT_EQ(ok("fs_read_base64", {{"filePath", p(addons / "latin1.txt")}}), "Y2Fm6Q==");
  // The path lies outside AddOns, so INVALID_PATH wins over NOT_FOUND even though the file does
  // not exist.
  EXPECT_EQ(error("fs_read_text", {{"filePath", p(home() / "x")}})["code"], "INVALID_PATH");
}

TEST_F(FileCommandsTest, WritesHonourOverwriteAndEncoding) {
  const auto file = addons / "New" / "deep" / "f.txt";
  struct Case {
    json extra;
    std::string expected;
  };
  // The rows run in order on the same file, and each expectation depends on what the row before it
  // left behind. Row 2 keeps "text" because overwrite is false. Row 3 shows that null counts as
  // overwrite. Row 4 trims the blanks and newline before decoding. Row 5 writes "aGk=" literally
  // because the encoding name is compared exactly.
  const Case cases[] = {
      {json::object(), "text"},                                      // creates parents
      {{{"overwrite", false}}, "text"},                              // kept as it was
      {{{"overwrite", nullptr}, {"contents", "second"}}, "second"},  // null means overwrite
      {{{"encoding", "base64"}, {"contents", " aGk= \n"}}, "hi"},    // trimmed and decoded
      {{{"encoding", "BASE64"}, {"contents", "aGk="}}, "aGk="},      // only exact "base64" decodes
  };
  for (const auto& c : cases) {
    // The arguments are rebuilt for each row, and update lets the row replace the default
    // contents.
    json args = {{"filePath", p(file)}, {"contents", "text"}};
    args.update(c.extra);
    ok("fs_write", args);
    EXPECT_EQ(read_text(file), c.expected) << c.extra;
  }
  auto bad = error("fs_write", {{"filePath", p(file)}, {"contents", "%%%"}, {"encoding", "base64"}});
  EXPECT_EQ(bad["code"], "IO_ERROR");
  EXPECT_EQ(bad["message"].get<std::string>().rfind("Invalid base64 payload: ", 0), 0u);
  // A failed decode writes nothing, so the file still holds row 5's text.
  EXPECT_EQ(read_text(file), "aGk=");
  ok("write_wow_text_file", {{"filePath", p(file)}, {"contents", "aGk="}, {"encoding", "base64"}});
  // The result is "aGk=", not "hi", so this command wrote the contents without decoding them.
  EXPECT_EQ(read_text(file), "aGk=");
  for (const auto& e : fs::directory_iterator(file.parent_path()))
    EXPECT_EQ(e.path().filename(), "f.txt") << "no temp files are left";
}

TEST_F(FileCommandsTest, ListingsHideInternalEntriesAndLinks) {
  for (const char* d : {"Bagger", "bagger_Options", ".brimvale-classic", ".__brimvale_trash__Old-17000", "Zeta"})
    fs::create_directories(addons / d);
  write_text(addons / "readme.txt", "x");
  write_text(addons / ".__brimvale_writetest_1", "x");
  fs::create_directory_symlink(home(), addons / "Link");
  fs::create_symlink(addons / "readme.txt", addons / "filelink");
  // Dot-prefixed internal entries and both symlinks are left out. The order shown puts upper-case
  // names before lower-case ones: Bagger, Zeta, bagger_Options.
  EXPECT_EQ(ok("fs_read_dir", {{"directoryPath", p(addons)}}), json({"Bagger", "Zeta", "bagger_Options"}));
  EXPECT_EQ(ok("read_wow_dir", {{"directoryPath", p(addons / "missing")}}), json::array());
  EXPECT_EQ(ok("fs_read_dir_and_files", {{"directoryPath", p(addons)}}).dump(),
            R"({"files":["readme.txt"],"directories":["Bagger","Zeta","bagger_Options"]})");
  // A path that is a file, not a folder, gives two empty lists rather than an error.
  EXPECT_EQ(ok("fs_read_dir_and_files", {{"directoryPath", p(addons / "readme.txt")}}).dump(),
            R"({"files":[],"directories":[]})");
}

TEST_F(FileCommandsTest, CopyReplacesTheDestinationAndIgnoresSelfCopies) {
  write_text(addons / "Src" / "a.lua", "a");
  write_text(addons / "Src" / "sub" / "b.lua", "b");
  write_text(addons / "Dst" / "old.lua", "old");
  ok("fs_copy", {{"sourcePath", p(addons / "Src")}, {"destinationPath", p(addons / "Dst")}});
  // The copy replaces the destination outright, so a file only in Dst is removed.
  EXPECT_FALSE(fs::exists(addons / "Dst" / "old.lua"));
  EXPECT_EQ(read_text(addons / "Dst" / "sub" / "b.lua"), "b");
  // Copying a folder onto itself succeeds and leaves its contents as they were.
  ok("fs_copy", {{"sourcePath", p(addons / "Src")}, {"destinationPath", p(addons / "Src")}});
  EXPECT_EQ(read_text(addons / "Src" / "a.lua"), "a");
  auto missing = error("fs_copy", {{"sourcePath", p(addons / "Nope")}, {"destinationPath", p(addons / "X")}});
  EXPECT_EQ(missing.dump(),
            json({{"code", "NOT_FOUND"}, {"message", "Source path does not exist: " + p(addons / "Nope")}}).dump());
}

TEST_F(FileCommandsTest, DeleteLeavesNoTrashAndCreateDirMakesParents) {
  ok("fs_create_dir", {{"directoryPath", p(addons / "X" / "Y")}, {"hidden", true}});
  write_text(addons / "X" / "Y" / "f", "1");
  ok("fs_delete", {{"targetPath", p(addons / "X")}});
  // Deleting a path that is already gone still succeeds.
  ok("fs_delete", {{"targetPath", p(addons / "X")}});  // already gone: fine
  EXPECT_EQ(ok("fs_read_dir_and_files", {{"directoryPath", p(addons)}}).dump(), R"({"files":[],"directories":[]})");
}

TEST_F(FileCommandsTest, ModificationTimeKeepsTheFraction) {
  write_text(addons / "f", "1");
  // UTIME_OMIT leaves the access time alone. The modification time is set to 1700000000 s plus
  // 123456789 ns, which must read back as 1700000000123.456789 ms; EXPECT_DOUBLE_EQ allows the few
  // ulps a double loses there.
  const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (addons / "f").c_str(), times, 0), 0);
  EXPECT_DOUBLE_EQ(ok("fs_mtime_ms", {{"filePath", p(addons / "f")}}).get<double>(), 1700000000123.456789);
  // A missing file gives null, not an error.
  EXPECT_EQ(ok("fs_mtime_ms", {{"filePath", p(addons / "missing")}}), nullptr);
}

TEST_F(FileCommandsTest, SavedZipNamesAreChecked) {
  struct Case {
    std::string name;
    std::string code_or_file;
  };
  // Folder parts before either "/" or "\" are stripped and the outer blanks trimmed, so "../x.zip"
  // saves as x.zip. The extension is matched in any case. Blanks inside the name, "..", a name
  // that ends in a folder, another extension and non-ASCII letters are refused.
  const Case cases[] = {{"../x.zip", "x.zip"},
                        {"Addon.ZIP", "Addon.ZIP"},
                        {"  dir\\sub\\My_Addon-1.2.zip ", "My_Addon-1.2.zip"},
                        {"my addon.zip", "ZIP file name contains invalid characters."},
                        {"a..b.zip", "Invalid ZIP file name."},
                        {"dir/", "Invalid ZIP file name."},
                        {"x.rar", "Only .zip archives can be saved."},
                        {"ünï.zip", "ZIP file name contains invalid characters."}};
  for (const auto& c : cases) {
    // The contents are base64; the stored file must hold the four decoded bytes checked below.
    Reply r = call("save_zip_file", {{"fileName", c.name}, {"contents", "UEsDBA=="}});
    if (r.ok()) {
      EXPECT_EQ(r.value, p(data_dir() / c.code_or_file)) << c.name;
      EXPECT_EQ(read_text(data_dir() / c.code_or_file), "PK\x03\x04");
    } else {
      EXPECT_EQ(r.value["code"], "INVALID_PATH") << c.name;
      EXPECT_EQ(r.value["message"], c.code_or_file) << c.name;
    }
  }
}

TEST_F(FileCommandsTest, ExtractZipThroughTheCommand) {
  const auto zip = data_dir() / "a.zip";
  fs::create_directories(data_dir());
  // The archive holds one entry that stays inside the target and one that climbs out with "..".
  make_zip(zip, {{"Bagger/Bagger.toc", "## Version: 1"}, {"../evil.txt", "x"}});
  auto e = error("extract_zip", {{"zipPath", p(zip)}, {"extractPath", p(addons / "new")}});
  EXPECT_EQ(
      e.dump(),
      R"({"code":"ZIP_SLIP","message":"Security Violation: Zip entry attempts path traversal outside AddOns folder."})");
  // The entry before the bad one has already been written when extraction stops, and nothing lands
  // outside the target.
  EXPECT_TRUE(fs::exists(addons / "new" / "Bagger" / "Bagger.toc"));
  EXPECT_FALSE(fs::exists(addons / "evil.txt"));

  EXPECT_EQ(error("extract_zip", {{"zipPath", p(data_dir() / "none.zip")}, {"extractPath", p(addons)}}).dump(),
            json({{"code", "ENOENT"}, {"message", "ZIP archive not found: " + p(data_dir() / "none.zip")}}).dump());
  // A target outside AddOns is refused with INVALID_PATH.
  EXPECT_EQ(error("extract_zip", {{"zipPath", p(zip)}, {"extractPath", p(home() / "out")}})["code"], "INVALID_PATH");
}

}  // namespace
}  // namespace brimvale::test
