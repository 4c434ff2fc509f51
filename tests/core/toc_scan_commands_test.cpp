/*
 * Tests the commands that read TOC fields, rewrite a TOC version and scan an AddOns folder,
 * against a fake game tree under the fixture's home. Each test writes files below
 * WoW/Interface/AddOns, runs commands through ok or error, and checks values, error codes, or
 * files on disk.
 */
#include "test_support.h"

namespace brimvale::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class TocScanTest : public AppFixture {
protected:
  void SetUp() override {
    // The base SetUp must run first, so home() points at this test's new folder.
    AppFixture::SetUp();
    game = home() / "WoW";
    addons = game / "Interface" / "AddOns";
    fs::create_directories(addons);
  }
  std::string p(const fs::path& path) const { return path.string(); }
  // Inserts keys in the order given, so comparing dumps also checks the key order of the command's
  // result.
  static std::string ordered_dump(std::initializer_list<std::pair<const char*, nlohmann::ordered_json>> items) {
    nlohmann::ordered_json out;
    for (const auto& [k, v] : items) out[k] = v;
    return out.dump();
  }
  fs::path game, addons;
};

TEST_F(TocScanTest, ReadersGoThroughThePathPolicyAndTheDecoder) {
  write_text(addons / "A" / "A.toc",
             "## Title: |cff00ff00Bag|r Sorter\n## Version: 1.2\n## OptionalDeps: Ace3, LibStub\n");
  const std::string toc = p(addons / "A" / "A.toc");
  // The colour markup around Bag is removed from the title.
  EXPECT_EQ(ok("read_toc_title", {{"tocFilePath", toc}}), "Bag Sorter");
  EXPECT_EQ(ok("read_toc_version", {{"tocFilePath", toc}}), "1.2");
  EXPECT_EQ(ok("read_toc_dependencies", {{"tocFilePath", toc}}), json({"Ace3", "LibStub"}));

  // A stray high byte makes the title unreadable, giving IO_ERROR. A missing file gives NOT_FOUND,
  // and a bare relative name gives INVALID_PATH.
  write_text(addons / "B" / "B.toc", "## Title: caf\xE9");
  EXPECT_EQ(error("read_toc_title", {{"tocFilePath", p(addons / "B" / "B.toc")}})["code"], "IO_ERROR");
  EXPECT_EQ(error("read_toc_version", {{"tocFilePath", p(addons / "C" / "C.toc")}})["code"], "NOT_FOUND");
  EXPECT_EQ(error("read_toc_dependencies", {{"tocFilePath", "C.toc"}})["code"], "INVALID_PATH");
}

TEST_F(TocScanTest, UpdateVersionRewritesTheExistingTocInAnyCase) {
  write_text(addons / "MyAddon" / "myaddon.TOC", "## Title: X\r\n## Version: 1.0\r\n## Notes: n\r\n");
  // The TOC is found whatever the case of its name, and a trailing slash is accepted. The value
  // replaces only the Version text, spaces included, keeping the CRLF endings, and no second file
  // is created.
  ok("update_toc_version", {{"addonPath", p(addons / "MyAddon") + "/"}, {"version", " 2.0 "}});
  EXPECT_EQ(read_text(addons / "MyAddon" / "myaddon.TOC"), "## Title: X\r\n## Version:  2.0 \r\n## Notes: n\r\n");
  EXPECT_FALSE(fs::exists(addons / "MyAddon" / "MyAddon.toc"));

  fs::create_directories(addons / "Empty");
  // A folder with no TOC is an error, and the command does not create one.
  EXPECT_EQ(error("update_toc_version", {{"addonPath", p(addons / "Empty")}, {"version", "1"}})["code"], "NOT_FOUND");
  EXPECT_FALSE(fs::exists(addons / "Empty" / "Empty.toc"));
}

// Mixes name cases, a TOC with no Version line, unreadable .brimvale content, dot folders, a plain
// file and a symlink to a folder.
TEST_F(TocScanTest, ScanReportsEveryFolderInByteOrder) {
  write_text(addons / "Bagger" / "bagger.TOC", "## Version: 3.1\n");
  write_text(addons / "Bagger" / "BAGGER.brimvale", "ID: 12\nFolders: Bagger,bagger_Options");
  write_text(addons / "bagger_Options" / ".brimvale", "ID: 12");
  write_text(addons / "Old" / "Old.toc", "## Title: no version\n");
  write_text(addons / "Old" / "zz_old.brimvale", "ID: 3");
  write_text(addons / "Bad" / "Bad.brimvale", "ID: \xff");
  fs::create_directories(addons / ".brimvale-classic");
  fs::create_directories(addons / ".git");
  fs::create_directories(addons / ".__brimvale_trash__x-1");
  write_text(addons / "readme.txt", "x");
  fs::create_directory_symlink(home(), addons / "Link");

  auto scan = ok("scan_addon_folder_metadata", {{"addonsDir", p(addons)}});
  // Only real folders not starting with a dot are listed, sorted by bytes, so uppercase names come
  // first; the symlink, readme.txt and dot folders are left out.
  EXPECT_EQ(scan["folders"], json({"Bad", "Bagger", "Old", "bagger_Options"}));
  ASSERT_EQ(scan["results"].size(), 4u);
  const auto& bad = scan["results"][0];
  // With no TOC, tocFile is the default name and tocVersion falls back to 1.0.0. A .brimvale file
  // whose content cannot be read reports brimvaleExists false and null content.
  EXPECT_EQ(bad.dump(), ordered_dump({{"folder", "Bad"},
                                      {"folderPath", p(addons / "Bad")},
                                      {"tocFile", p(addons / "Bad" / "Bad.toc")},
                                      {"brimvaleFile", p(addons / "Bad" / "Bad.brimvale")},
                                      {"tocExists", false},
                                      {"brimvaleExists", false},
                                      {"tocVersion", "1.0.0"},
                                      {"brimvaleContent", nullptr}}));
  const auto& bagger = scan["results"][1];
  EXPECT_EQ(bagger["tocFile"], p(addons / "Bagger" / "bagger.TOC"));
  EXPECT_EQ(bagger["brimvaleFile"], p(addons / "Bagger" / "BAGGER.brimvale"));
  EXPECT_EQ(bagger["tocVersion"], "3.1");
  EXPECT_EQ(bagger["brimvaleContent"], "ID: 12\nFolders: Bagger,bagger_Options");
  // Any file ending in .brimvale is used, and a TOC without a Version line also gives 1.0.0.
  EXPECT_EQ(scan["results"][2]["brimvaleFile"], p(addons / "Old" / "zz_old.brimvale"));
  EXPECT_EQ(scan["results"][2]["tocExists"], true);
  EXPECT_EQ(scan["results"][2]["tocVersion"], "1.0.0");
  // A file named just .brimvale counts as well.
  EXPECT_EQ(scan["results"][3]["brimvaleFile"], p(addons / "bagger_Options" / ".brimvale"));
  EXPECT_EQ(scan["results"][3]["brimvaleExists"], true);
}

TEST_F(TocScanTest, ScanRefusesFoldersOtherThanAddOns) {
  // A folder not named AddOns gets this exact error object; a missing AddOns folder gets
  // NOT_FOUND.
  EXPECT_EQ(error("scan_addon_folder_metadata", {{"addonsDir", p(game / "Interface")}}).dump(),
            R"({"code":"INVALID_PATH","message":"Invalid AddOns directory"})");
  fs::remove_all(addons);
  EXPECT_EQ(error("scan_addon_folder_metadata", {{"addonsDir", p(addons)}})["code"], "NOT_FOUND");
}

}  // namespace
}  // namespace brimvale::test
