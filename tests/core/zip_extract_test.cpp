/*
 * Tests extract_zip_archive on archives built by make_zip in temporary folders. code_of turns a
 * thrown CommandError into its code and a normal return into 'OK'. The cases expect missing target
 * folders to be created and both slash kinds plus './' to be accepted. Unsafe names must stop with
 * ZIP_SLIP after earlier entries are written. Links must be neither created nor followed, limits
 * must be enforced, and damaged input must give IO_ERROR.
 */
#include "fs/zip_extract.h"
#include "errors/command_error.h"
#include "test_support.h"
#include "zip_fixtures.h"

namespace brimvale::test {
namespace {

namespace fs = std::filesystem;

// Exceptions other than CommandError reach the test unchanged.
std::string code_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const CommandError& e) {
    return e.code();
  }
  return "OK";
}

TEST(ZipExtract, WritesFoldersAndFilesIntoANewTarget) {
  TempDir dir;
  const auto zip = dir.path() / "a.zip";
  make_zip(
      zip,
      {{"Bagger/", ""}, {"Bagger/Bagger.toc", "## Title: B"}, {"Bagger\\Libs\\x.lua", "x"}, {"./Other/y.lua", "y"}});
  extract_zip_archive(zip, dir.path() / "new" / "AddOns");
  EXPECT_EQ(read_text(dir.path() / "new/AddOns/Bagger/Bagger.toc"), "## Title: B");
  EXPECT_EQ(read_text(dir.path() / "new/AddOns/Bagger/Libs/x.lua"), "x");
  EXPECT_EQ(read_text(dir.path() / "new/AddOns/Other/y.lua"), "y");
}

TEST(ZipExtract, UnsafeNamesStopTheExtractionAfterEarlierEntries) {
  for (const char* bad :
       {"../evil.txt", "/abs.txt", "C:\\x.txt", "c:x.txt", "a/../b.txt", "\\\\server\\x.txt", "ok/../../evil.txt"}) {
    TempDir dir;
    const auto zip = dir.path() / "a.zip";
    make_zip(zip, {{"first.txt", "1"}, {bad, "evil"}, {"last.txt", "3"}});
    const auto dest = dir.path() / "in" / "deep";
    EXPECT_EQ(code_of([&] { extract_zip_archive(zip, dest); }), "ZIP_SLIP") << bad;
    EXPECT_TRUE(fs::exists(dest / "first.txt"));
    EXPECT_FALSE(fs::exists(dest / "last.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "in" / "evil.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "evil.txt"));
  }
}

TEST(ZipExtract, LinksAreNeverCreatedNorFollowed) {
  TempDir dir;
  const auto outside = dir.path() / "outside";
  fs::create_directories(outside);
  write_text(outside / "keep.txt", "keep");
  const auto dest = dir.path() / "dest";
  fs::create_directories(dest);
  fs::create_directory_symlink(outside, dest / "dirlink");
  fs::create_symlink(outside / "keep.txt", dest / "filelink");

  const auto links = dir.path() / "links.zip";
  make_zip(links, {{"evil", "/etc", true}, {"plain.txt", "p"}});
  extract_zip_archive(links, dest);
  // The 'evil' entry must not appear even as a dangling link, while the plain file after it still
  // extracts.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dest / "evil")));
  EXPECT_EQ(read_text(dest / "plain.txt"), "p");

  const auto through_dir = dir.path() / "d.zip";
  make_zip(through_dir, {{"dirlink/keep.txt", "overwritten"}});
  // Writing through a folder link counts as ZIP_SLIP, while a file link at the target name fails
  // with IO_ERROR; either way keep.txt is untouched.
  EXPECT_EQ(code_of([&] { extract_zip_archive(through_dir, dest); }), "ZIP_SLIP");

  const auto through_file = dir.path() / "f.zip";
  make_zip(through_file, {{"filelink", "overwritten"}});
  EXPECT_EQ(code_of([&] { extract_zip_archive(through_file, dest); }), "IO_ERROR");
  EXPECT_EQ(read_text(outside / "keep.txt"), "keep");
}

TEST(ZipExtract, LimitsCountInflatedBytesAndEntries) {
  TempDir dir;
  const auto bomb = dir.path() / "bomb.zip";
  // 4 MiB of zeros compresses below 64 KiB, so a small archive inflates past the 1 MiB limit.
  make_zip(bomb, {{"zeros.bin", std::string(4 << 20, '\0')}});
  EXPECT_LT(fs::file_size(bomb), 64u * 1024);
  ExtractLimits small{1 << 20, 10};
  EXPECT_EQ(code_of([&] { extract_zip_archive(bomb, dir.path() / "b", small); }), "IO_ERROR");
  // The partial file may remain, but never larger than the inflated-byte limit.
  EXPECT_LE(fs::file_size(dir.path() / "b" / "zeros.bin"), 1u << 20);

  const auto many = dir.path() / "many.zip";
  std::vector<ZipItem> items;
  for (int i = 0; i < 11; ++i) items.push_back({"f" + std::to_string(i), "x"});
  make_zip(many, items);
  EXPECT_EQ(code_of([&] { extract_zip_archive(many, dir.path() / "m", small); }), "IO_ERROR");
  // Eleven entries over a limit of 10 are refused before anything is written, so f0 is absent.
  EXPECT_FALSE(fs::exists(dir.path() / "m" / "f0"));
}

TEST(ZipExtract, DamagedArchivesAreReadErrors) {
  TempDir dir;
  const auto good = dir.path() / "good.zip";
  make_zip(good, {{"a.txt", std::string(5000, 'a')}});
  const std::string bytes = read_text(good);
  struct Case {
    const char* label;
    std::string content;
  };
  const Case cases[] = {
      {"not a zip", "<html>nope</html>"}, {"truncated", bytes.substr(0, bytes.size() / 2)}, {"empty", ""}};
  for (const auto& c : cases) {
    write_text(dir.path() / "bad.zip", c.content);
    EXPECT_EQ(code_of([&] { extract_zip_archive(dir.path() / "bad.zip", dir.path() / "out"); }), "IO_ERROR") << c.label;
  }
}

}  // namespace
}  // namespace brimvale::test
