/*
 * Tests the zip download command against a local test server, plus the pure file-name sanitiser.
 * The fixture sends the command a URL, a wanted name and an optional progress id, then reads back
 * the saved path or the error. Progress events are gathered by the recording sink, and a
 * controllable clock decides how often reads report. Expectations cover where the file lands in
 * the user data folder, the 90 ceiling on progress, rejection of non-archives, URL and status
 * errors, and the absence of retries.
 */
#include "net/zip_download.h"
#include "core/stand_in_server.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brimvale::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

TEST(ZipFileName, KeepsOnlyASafeLastComponent) {
  // Blank input gives no name, and only the part after the last slash or backslash counts. Unsafe
  // characters become '_', and surrounding underscores and blanks are trimmed. '.zip' is added
  // unless present in any case, and a result left empty by trimming underscores falls back to
  // addon.zip. Any '..' gives no name. For example, 'Deadly Boss (v2)' becomes 'Deadly_Boss__v2_',
  // which trims to 'Deadly_Boss__v2' plus '.zip'.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"Deadly Boss (v2)", "Deadly_Boss__v2.zip"},
      {"___", "addon.zip"},
      {"Pack.ZIP", "Pack.ZIP"},
      {"dir/sub/Name.zip", "Name.zip"},
      {"C:\\Games\\Name", "Name.zip"},
      {"folder/", "folder.zip"},
      {"\xc3\x89lan.zip", "lan.zip"},  // the accented letter becomes '_', then trimmed away
      {"  spaced.zip  ", "spaced.zip"},
      {"a..b.zip", std::nullopt},
      {"dir/..", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [wanted, expected] : cases) EXPECT_EQ(zip_file_name_for(wanted), expected) << wanted;
}

class ZipDownloadTest : public StandInTest {
protected:
  // The progress id defaults to "p1"; passing nullopt leaves it out of the request.
  Reply download(const std::string& target, const std::string& name, const std::optional<std::string>& id = "p1") {
    json args = {{"url", target}, {"fileName", name}};
    if (id) args["progressId"] = *id;
    return invoke("download_zip_from_url", args);
  }
  fs::path saved_path(const Reply& reply) {
    EXPECT_TRUE(reply.ok()) << reply.to_json_text();
    // The successful reply is a JSON string holding the saved path.
    return json::parse(reply.to_json_text()).get<std::string>();
  }
  fs::path data_dir() { return app_->user_data.dir(); }
  std::vector<json> progress() { return events_->payloads("addon-download-progress"); }
};

TEST_F(ZipDownloadTest, SavesTheArchiveAndReportsProgress) {
  // Another download of the same name is replaced.
  platform::write_file(data_dir() / "Sample_Addon.zip", "old contents");
  const fs::path path = saved_path(download(url("media.forgecdn.localhost", "/_zip/sample.zip"), "Sample Addon"));
  EXPECT_EQ(path, data_dir() / "Sample_Addon.zip");
  const std::string bytes = platform::read_file(path);
  // The saved bytes start with the ZIP local-header signature.
  EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));

  const auto events = progress();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front()["loaded"].get<std::uint64_t>(), bytes.size()) << "a small body arrives in one read";
  // The final event has loaded equal to total and a percent of 90, the ceiling for the download
  // step.
  EXPECT_EQ(events.back(), (json{{"id", "p1"}, {"loaded", bytes.size()}, {"total", bytes.size()}, {"percent", 90}}));
}

TEST_F(ZipDownloadTest, ProgressFollowsTheAnnouncedLength) {
  const std::uint64_t size = 3 * 1024 * 1024;
  // A clock that moves 300 ms per look lets every read report.
  clock_.move_on_each_read(std::chrono::milliseconds(300));
  saved_path(download(url("www.curseforge.localhost", "/_bytes/" + std::to_string(size) + "?prefix=PK"), "big.zip"));

  const auto events = progress();
  ASSERT_GE(events.size(), 3u);
  std::uint64_t last_loaded = 0;
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    const auto loaded = events[i]["loaded"].get<std::uint64_t>();
    EXPECT_GT(loaded, last_loaded);
    // Each read adds at most 64 KiB.
    EXPECT_LE(loaded - last_loaded, 65536u) << "reads of at most 64 KiB";
    last_loaded = loaded;
    EXPECT_EQ(events[i]["total"], size);
    // The percent is loaded over total scaled to 90 and rounded, so 1.5 MiB of 3 MiB gives 45.
    EXPECT_EQ(events[i]["percent"], std::lround(double(loaded) / double(size) * 90));
  }
  EXPECT_EQ(events.back()["percent"], 90);
}

TEST_F(ZipDownloadTest, ProgressIsThrottledAndUnknownLengthsReportTen) {
  // A clock that stands still: only the first read (the clock starts a second behind)
  // and the final event are sent.
  clock_.move_on_each_read({});
  saved_path(download(url("cdn.cursecdn.localhost", "/_bytes/1000000?prefix=PK&_chunked=1"), "a.zip", "7"));
  const auto events = progress();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["id"], "7");
  // A chunked body has no announced length, so total is 0 and percent is the fixed 10.
  EXPECT_EQ(events[0]["total"], 0);
  EXPECT_EQ(events[0]["percent"], 10);
  EXPECT_EQ(events[1]["loaded"], 1000000);
  EXPECT_EQ(events[1]["percent"], 90);
}

TEST_F(ZipDownloadTest, AnyHostAndPlainHttpAreAccepted) {
  saved_path(download(url("elsewhere.localhost", "/_zip/x.zip"), "x"));
  const size_t events = progress().size();
  // Plain http without a progress id still saves the file but sends no event.
  saved_path(download(server().http_url("forgecdn.localhost", "/_zip/y.zip"), "y", std::nullopt));
  EXPECT_EQ(progress().size(), events) << "no events without a progress id";
}

TEST_F(ZipDownloadTest, BodiesThatAreNotArchivesAreDeleted) {
  // Each small body arrives in one read: one progress event for its data, no final one.
  for (const auto& [path, events] :
       std::vector<std::pair<std::string, size_t>>{{"/_html", 1}, {"/_bytes/0", 0}, {"/_bytes/1?prefix=P", 1}}) {
    events_ = std::make_shared<RecordingSink>();
    app_->events.attach(events_);
    const json error = error_of(download(url("forgecdn.localhost", path), "page.zip"));
    EXPECT_EQ(error, (json{{"code", "IO_ERROR"}, {"message", "Download URL did not return a ZIP archive"}})) << path;
    EXPECT_FALSE(fs::exists(data_dir() / "page.zip")) << path;
    EXPECT_EQ(progress().size(), events) << path;
  }
}

TEST_F(ZipDownloadTest, FailuresReportTheirCause) {
  struct Case {
    std::string target, name, code, message;
  };
  // The URL scheme and the name are checked before any request. ftp, upper-case 'HTTPS' and the
  // bad names never reach the server, which leaves exactly two requests.
  const std::vector<Case> cases = {
      {url("forgecdn.localhost", "/missing.zip"), "m.zip", "IO_ERROR", "Download failed: 404 Not Found"},
      {url("forgecdn.localhost", "/_zip/a.zip?_status=503"), "m.zip", "IO_ERROR",
       "Download failed: 503 Service Unavailable"},
      {"ftp://forgecdn.localhost/a.zip", "m.zip", "INVALID_URL", "Download URL must be HTTP(S)."},
      {url("forgecdn.localhost", "/a.zip").replace(0, 5, "HTTPS"), "m.zip", "INVALID_URL",
       "Download URL must be HTTP(S)."},
      {url("forgecdn.localhost", "/_zip/a.zip"), "my..addon.zip", "INVALID_PATH", "Invalid ZIP file name."},
      {url("forgecdn.localhost", "/_zip/a.zip"), " ", "INVALID_PATH", "Invalid ZIP file name."},
  };
  for (const auto& c : cases) {
    const json error = error_of(download(c.target, c.name));
    EXPECT_EQ(error["code"], c.code) << c.target;
    EXPECT_EQ(error["message"], c.message) << c.target;
    // Only the status cases use a valid name, so this confirms no m.zip is left after a failed
    // status.
    EXPECT_FALSE(fs::exists(data_dir() / "m.zip")) << "no file for a failed status";
  }
  EXPECT_EQ(server().requests().size(), 2u) << "only the two status cases reached the server";
}

TEST_F(ZipDownloadTest, TransportFailuresAreNotRetried) {
  // Port 1 refuses the connection before the server sees anything.
  const json refused = error_of(download("https://forgecdn.localhost:1/a.zip", "a.zip"));
  EXPECT_EQ(refused["code"], "IO_ERROR");

  server().queue_fault({{"match", {{"path", "/_zip/a.zip"}}}, {"fault", {{"reset", true}}}, {"times", 3}});
  EXPECT_EQ(error_of(download(url("forgecdn.localhost", "/_zip/a.zip"), "a.zip"))["code"], "IO_ERROR");
  // Three resets are queued but one request arrives, so a reset is reported without retrying.
  EXPECT_EQ(server().requests().size(), 1u);

  // A body cut short leaves what arrived in place.
  const json cut = error_of(download(url("forgecdn.localhost", "/_bytes/500000?prefix=PK&_truncate=1000"), "cut.zip"));
  EXPECT_EQ(cut["code"], "IO_ERROR");
  // The body is cut after 1000 bytes, and those bytes stay in cut.zip.
  EXPECT_EQ(fs::file_size(data_dir() / "cut.zip"), 1000u);
}

}  // namespace
}  // namespace brimvale::test
