/*
 * Tests the get_cache_info and clear_cache commands against files planted in the app's data folder
 * and in the web view cache root under the test home. They decide which entries count as temporary
 * addon files or as web view caches, and check how sizes add up into the report. After clearing
 * they check what was removed and what was kept. Removals go through a trash step that the tests
 * wait on before looking at the disk. The last test holds InFlightMark objects: marked paths are
 * neither counted nor removed while the marks live, and they are counted again once the marks end.
 */
#include "fs/in_flight.h"
#include "fs/robust_fs.h"
#include "test_support.h"
#include "zip_fixtures.h"

namespace brimvale::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

class CacheMaintenance : public AppFixture {
protected:
  // The web view cache root is home/cache/<app identifier>. A cache folder found under it counts
  // as a web view cache.
  fs::path web_root() const { return home() / "cache" / kAppIdentifier; }
  // The file is filled with 'c' bytes, so its size is exactly the number given and the reported
  // totals can be checked to the byte.
  void file(const fs::path& path, size_t size) { write_text(path, std::string(size, 'c')); }
};

TEST_F(CacheMaintenance, EmptyFoldersReportNothing) {
  EXPECT_EQ(
      ok("get_cache_info").dump(),
      ordered_json({{"totalBytes", 0}, {"entries", json::array()}, {"userDataPath", data_dir().string()}}).dump());
  EXPECT_EQ(ok("clear_cache").dump(), R"({"freedBytes":0,"remainingBytes":0,"failed":[]})");
}

// A made-up user data folder and web view folder: what counts, what is measured, what is
// never touched (the user's files, backups under any name, whatever a link leads to).
TEST_F(CacheMaintenance, CountsAndClearsOnlyTheProgramsTemporaryFilesAndCaches) {
  const fs::path data = data_dir();
  const fs::path outside = home() / "outside";
  file(outside / "big.zip", 100000);
  file(outside / "folder" / "inside.bin", 100000);

  // Counted: 10 + 20 + 30 + 40 + 50 bytes of temporary addon files.
  file(data / "addon-x.ZIP", 10);
  // The import scratch folder is counted with everything below it, however deep.
  file(data / "temp_setup_import_1767225600000" / "WTF" / "a.txt", 20);
  // Names are matched without regard to letter case, so TEMP_REPO_EXTRACT counts.
  file(data / "TEMP_REPO_EXTRACT" / "a.lua", 30);
  file(data / "temp_silent_job" / "b.lua", 40);
  file(data / "brimvale-cache" / "c.bin", 50);
  // A link inside a counted folder adds 0 bytes. Clearing removes the link, not the 100000-byte
  // file it points to.
  fs::create_symlink(outside / "big.zip", data / "temp_silent_job" / "link.zip");  // counts 0, never followed
  // Not counted.
  file(data / "brimvale-setup-full-2026-01-01_00-00.zip", 1000);
  make_zip(data / "my settings.zip", {{"WTF/x", "x"}, {"setup.brimvale", "{}"}});
  file(data / "temp_repo_extract_more" / "x", 1000);
  file(data / "state.json", 1000);
  fs::create_symlink(outside / "big.zip", data / "linked.zip");
  // A folder link with a temporary-looking name is neither counted nor removed.
  fs::create_directory_symlink(outside / "folder", data / "temp_silent_linked");

  // Web view caches: 100 + 200 + 300 + 400 bytes.
  file(web_root() / "webview" / "cache" / "WebKitCache" / "Version 16" / "blob", 100);
  file(web_root() / "Cache" / "x", 200);
  file(web_root() / "EBWebView" / "Default" / "GPUCache" / "y", 300);
  // A CacheStorage folder inside the data folder counts as web view cache (400 bytes), not as
  // addon files.
  file(data / "webview-data" / "CacheStorage" / "z", 400);
  // A cache-named link leading out of the web root is not followed; it is kept as a link.
  fs::create_directory_symlink(outside / "folder", web_root() / "webview" / "Code Cache");
  // Not caches: the web view's stored data, a Cache folder in an unsearched folder.
  file(web_root() / "webview" / "data" / "localstorage" / "x", 1000);
  file(web_root() / "other" / "Cache" / "x", 1000);

  const auto info = ok("get_cache_info");
  // Addon files total 10+20+30+40+50 = 150 and web caches total 100+200+300+400 = 1000, giving
  // 1150. The addon entry is listed first.
  EXPECT_EQ(info.dump(), ordered_json({{"totalBytes", 1150},
                                       {"entries",
                                        {{{"name", "Temporary Addon Files"}, {"size", 150}, {"type", "Download Cache"}},
                                         {{"name", "Application Cache"}, {"size", 1000}, {"type", "WebView Cache"}}}},
                                       {"userDataPath", data.string()}})
                             .dump());

  const auto cleared = ok("clear_cache");
  // Everything counted is freed, so freedBytes equals the 1150 reported before and nothing
  // remains.
  EXPECT_EQ(cleared.dump(), R"({"freedBytes":1150,"remainingBytes":0,"failed":[]})");
  // Removals finish in the background after the trash move, so the disk is checked only after they
  // end.
  wait_for_trash_removals();
  for (const char* gone : {"addon-x.ZIP", "temp_setup_import_1767225600000", "TEMP_REPO_EXTRACT", "temp_silent_job",
                           "brimvale-cache", "webview-data/CacheStorage"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(data / gone))) << gone;
  for (const char* kept : {"brimvale-setup-full-2026-01-01_00-00.zip", "my settings.zip", "temp_repo_extract_more",
                           "state.json", "linked.zip", "temp_silent_linked"})
    EXPECT_TRUE(fs::exists(fs::symlink_status(data / kept))) << kept;
  EXPECT_FALSE(fs::exists(web_root() / "webview" / "cache"));
  EXPECT_FALSE(fs::exists(web_root() / "Cache"));
  EXPECT_TRUE(fs::exists(web_root() / "webview" / "data" / "localstorage" / "x"));
  EXPECT_TRUE(fs::exists(web_root() / "other" / "Cache" / "x"));
  EXPECT_TRUE(fs::is_symlink(web_root() / "webview" / "Code Cache"));
  // The files that the removed links pointed to are untouched.
  EXPECT_EQ(fs::file_size(outside / "big.zip"), 100000u);
  EXPECT_EQ(fs::file_size(outside / "folder" / "inside.bin"), 100000u);
}

// Work still running in the program (an import's scratch folder, a download) is left alone.
TEST_F(CacheMaintenance, SkipsWhatRunningWorkStillWrites) {
  file(data_dir() / "temp_setup_import_1_abcd" / "x", 10);
  file(data_dir() / "addon-downloading.zip", 20);
  file(data_dir() / "addon-done.zip", 30);
  {
    const InFlightMark importing(data_dir() / "temp_setup_import_1_abcd");
    const InFlightMark downloading(data_dir() / "addon-downloading.zip");
    // Only addon-done.zip counts (30 bytes); the two marked paths are skipped.
    EXPECT_EQ(ok("get_cache_info")["totalBytes"], 30);
    EXPECT_EQ(ok("clear_cache").dump(), R"({"freedBytes":30,"remainingBytes":0,"failed":[]})");
  }
  // After the marks end, the scratch folder is still there. It and the download, 10 + 20 = 30
  // bytes, are now counted.
  EXPECT_TRUE(fs::exists(data_dir() / "temp_setup_import_1_abcd" / "x"));
  EXPECT_EQ(ok("get_cache_info")["totalBytes"], 30);
}

}  // namespace
}  // namespace brimvale::test
