// Self-update: the progress arithmetic, and the whole check against the stand-in update
// endpoint (which signs its artifacts with a key made at start-up by minisign).
#include "core/stand_in_server.h"
#include "fs/robust_fs.h"
#include "updater/update_progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <thread>

namespace brimvale::test {
namespace {

namespace fs = std::filesystem;

TEST(UpdateProgress, ContentLengthAndPercentages) {
  struct Case {
    std::optional<std::string> header;
    std::vector<std::uint64_t> chunks;
    std::vector<unsigned> expected;
  };
  // A missing, zero, signed-with-blank, exponent or overflowing length leaves every chunk at 0. A
  // known length gives cumulative bytes as a percentage, held at 99. For example, '+12' with 6
  // then 6 gives 50 and then 99 instead of 100. 2^62 bytes of the largest 64-bit length gives 25.
  const std::vector<Case> cases = {
      {std::nullopt, {10, 20}, {0, 0}},              // no length
      {"0", {5}, {0}},                               // 0 counts as unknown
      {"+12", {6, 6}, {50, 99}},                     // leading plus; never 100 while downloading
      {"1e3", {500}, {0}},                           // not a plain decimal number
      {" 100", {50}, {0}},                           // blanks are not digits
      {"18446744073709551616", {1}, {0}},            // overflows 64 bits
      {"18446744073709551615", {1ull << 62}, {25}},  // the largest length, exact
      {"1000", {400, 400, 200}, {40, 80, 99}},       // rising, held at 99
      {"1000", {1500}, {99}},                        // more than announced
  };
  for (const auto& c : cases) {
    // add is cumulative: with 1000 announced, 400, 400 and 200 give 40, 80 and then 99, because
    // each call counts all bytes so far.
    UpdateProgress progress(parse_content_length(c.header));
    std::vector<unsigned> got;
    for (auto chunk : c.chunks) got.push_back(progress.add(chunk));
    EXPECT_EQ(got, c.expected) << c.header.value_or("(none)");
  }
}

// Maps each path relative to root to its file contents, with '+x' appended when the owner execute
// bit is set. Folders are keyed with a trailing '/' and an empty value. One map comparison then
// covers layout, contents and executable mode.
std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const auto rel = e.path().lexically_relative(root).string();
    if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      out[rel] = std::string(std::istreambuf_iterator<char>(in), {});
      out[rel] += (fs::status(e.path()).permissions() & fs::perms::owner_exec) != fs::perms::none ? "+x" : "";
    } else {
      out[rel + "/"] = "";
    }
  }
  return out;
}

// Parent folders are created first; exec adds owner read, write and execute to the file's mode.
void write(const fs::path& p, const std::string& text, bool exec = false) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
  if (exec) fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
}

template <class Pred>
bool eventually(Pred pred) {
  // Waits on a condition that another process or thread makes true, with a generous bound.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Builds an installation under home_/apps/Brimvale whose release-files.txt names exactly the four
// files written. Restart is aimed at that folder's brimvale with '--serve --port 0'.
class UpdaterTest : public StandInTest {
protected:
  void SetUp() override {
    StandInTest::SetUp();
    root_ = home_ / "apps";
    install_ = root_ / "Brimvale";
    write(install_ / "brimvale", "#!/bin/sh\necho old\n", true);
    write(install_ / "brimvale.png", "old icon");
    write(install_ / "uninstall.sh", "#!/bin/sh\n", true);
    write(install_ / "release-files.txt", "brimvale\nbrimvale.png\nuninstall.sh\nrelease-files.txt\n");
    app_->startup.executable = install_ / "brimvale";
    app_->startup.args = {"--serve", "--port", "0"};
  }

  // Runs one check against the release the endpoint is asked for.
  void check(const std::string& release) {
    // The release query picks which answer the local test server gives for the manifest.
    app_->config.update_endpoint = url("web.brimvale.localhost", "/desktop/latest.json?release=" + release);
    const Reply reply = invoke("check_for_updates", nlohmann::json::object());
    ASSERT_TRUE(reply.ok()) << reply.to_json_text();
    // A completed check answers null; its outcome shows only in the events and the folder.
    EXPECT_TRUE(reply.value.is_null());
  }

  std::vector<std::string> siblings() const {
    wait_for_trash_removals();  // removed items pass through a trash name first
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
    return names;
  }

  fs::path root_, install_;
};

TEST_F(UpdaterTest, OutcomesWithoutADownload) {
  struct Case {
    std::string release;
    std::vector<std::string> events;
  };
  for (const Case& c :
       std::vector<Case>{{"missing", {"update-checking"}}, {"same", {"update-checking", "update-not-available"}}}) {
    // A fresh sink per case makes each recorded list hold only that check's events, and detaching
    // afterwards leaves the next case's sink alone.
    events_ = std::make_shared<RecordingSink>();
    app_->events.attach(events_);
    check(c.release);
    EXPECT_EQ(events_->names(), c.events) << c.release;
    app_->events.detach(events_);
  }
  // Neither 'missing' nor 'same' downloads anything, so installing afterwards must fail with
  // NO_UPDATE.
  EXPECT_EQ(error_of(invoke("install_update", nlohmann::json::object())),
            (nlohmann::json{{"code", "NO_UPDATE"}, {"message", "No downloaded update is ready to install."}}));
}

TEST_F(UpdaterTest, ValidReleaseIsSwitchedInAndRestartStartsTheNewCopy) {
  check("newer");
  const auto names = events_->names();
  ASSERT_GE(names.size(), 5u);
  EXPECT_EQ(names.front(), "update-checking");
  EXPECT_EQ(names[1], "update-available");
  EXPECT_EQ(names.back(), "update-downloaded");
  const auto offered = events_->payloads("update-available").at(0);
  EXPECT_EQ(offered["version"], "2.1.0");
  EXPECT_TRUE(offered["notes"].is_string());
  EXPECT_EQ(events_->payloads("update-downloaded").at(0), offered);
  const auto progress = events_->payloads("update-progress");
  ASSERT_GE(progress.size(), 2u);
  // Every progress payload before the last stays at or below 99 and never falls; only the final
  // one is 100.
  for (std::size_t i = 0; i + 1 < progress.size(); ++i) {
    EXPECT_LE(progress[i].get<int>(), 99);
    if (i > 0) {
      EXPECT_GE(progress[i].get<int>(), progress[i - 1].get<int>());
    }
  }
  EXPECT_EQ(progress.back(), 100);
  EXPECT_TRUE(app_->update_state.downloaded);

  EXPECT_EQ(siblings(), std::vector<std::string>{"Brimvale"});  // no partial, old or download left
  const auto tree = tree_of(install_);
  // The downloaded brimvale replaced the old script: it mentions the marker file and kept its
  // execute bit.
  EXPECT_TRUE(tree.at("brimvale").find("started-by-update.marker") != std::string::npos);
  EXPECT_TRUE(tree.at("brimvale").ends_with("+x"));

  // install_update only requests exit; run_after then starts the new copy, which runs as a
  // separate process.
  ASSERT_TRUE(invoke("install_update", nlohmann::json::object()).ok());
  ASSERT_TRUE(app_->program_exit.requested());
  app_->program_exit.run_after();
  const auto marker = install_ / "started-by-update.marker";
  // The marker is written by the restarted program, so the test polls until it exists and has
  // content.
  ASSERT_TRUE(eventually([&] { return fs::exists(marker) && fs::file_size(marker) > 0; }));
  std::ifstream in(marker);
  std::string line;
  std::getline(in, line);
  // The new copy received the same startup arguments the fixture set.
  EXPECT_EQ(line, "started --serve --port 0");
}

TEST_F(UpdaterTest, OtherSignatureFormAndUnknownLength) {
  // 'legacy' exercises another signature form, and 'chunked' sends no length. Its progress is
  // therefore only the unknown-length 0 followed by the final 100.
  for (const std::string release : {"legacy", "chunked"}) {
    events_ = std::make_shared<RecordingSink>();
    app_->events.attach(events_);
    check(release);
    EXPECT_EQ(events_->names().back(), "update-downloaded") << release;
    if (release == "chunked") {
      auto progress = events_->payloads("update-progress");
      EXPECT_EQ(progress, (std::vector<nlohmann::json>{0, 100}));
    }
    app_->events.detach(events_);
  }
}

TEST_F(UpdaterTest, FailuresLeaveTheInstallationUntouched) {
  struct Case {
    std::string release;
    std::string message_part;
  };
  // Captured once: every failing release must leave files, contents and execute bits exactly as
  // they were.
  const auto before = tree_of(install_);
  for (const Case& c : std::vector<Case>{{"tampered", "signature"},
                                         {"download500", "Download request failed with status: 500"},
                                         {"slip", "path traversal"},
                                         {"noprogram", "executable"}}) {
    events_ = std::make_shared<RecordingSink>();
    app_->events.attach(events_);
    check(c.release);
    EXPECT_EQ(events_->names().front(), "update-checking");
    EXPECT_EQ(events_->names().back(), "update-error") << c.release;
    const auto errors = events_->payloads("update-error");
    ASSERT_EQ(errors.size(), 1u) << c.release;
    EXPECT_NE(errors[0].get<std::string>().find(c.message_part), std::string::npos) << errors[0];
    EXPECT_TRUE(events_->payloads("update-downloaded").empty());
    EXPECT_EQ(tree_of(install_), before) << c.release;
    EXPECT_EQ(siblings(), std::vector<std::string>{"Brimvale"}) << c.release;
    app_->events.detach(events_);
  }
  EXPECT_FALSE(app_->update_state.downloaded);
  // After the path traversal case, the escaped file must appear neither in the home folder nor
  // beside the install folder.
  EXPECT_FALSE(fs::exists(home_ / "escaped-by-update.txt"));
  EXPECT_FALSE(fs::exists(root_ / "escaped-by-update.txt"));
}

TEST_F(UpdaterTest, FolderWithForeignFilesIsNeverReplaced) {
  // A build folder or a shared bin folder holds more than the program.
  write(install_ / "notes.txt", "mine");
  const auto before = tree_of(install_);
  check("newer");
  const auto errors = events_->payloads("update-error");
  ASSERT_EQ(errors.size(), 1u);
  // The refusal names the file that release-files.txt does not list.
  EXPECT_NE(errors[0].get<std::string>().find("notes.txt"), std::string::npos);
  EXPECT_EQ(tree_of(install_), before);
  EXPECT_TRUE(server().requests("webService").size() == 1u);  // the manifest only
}

TEST_F(UpdaterTest, SecondCheckWhileOneRunsAnswersNullAndEmitsNothing) {
  // Delays every artifact request by 1.5 s so the first check is still downloading when the second
  // call arrives.
  server().queue_fault({{"match", {{"path", "/desktop/artifacts/*"}}}, {"fault", {{"delayMs", 1500}}}});
  app_->config.update_endpoint = url("web.brimvale.localhost", "/desktop/latest.json?release=newer");
  auto first = std::async(std::launch::async, [&] { return invoke("check_for_updates", nlohmann::json::object()); });
  // Waiting for update-available makes sure the first check is under way before the second starts.
  ASSERT_TRUE(eventually([&] { return !events_->payloads("update-available").empty(); }));
  const Reply second = invoke("check_for_updates", nlohmann::json::object());
  EXPECT_TRUE(second.ok());
  EXPECT_TRUE(second.value.is_null());
  EXPECT_TRUE(first.get().ok());
  // One checking and one downloaded event show the overlapping call neither started a run nor
  // emitted anything.
  EXPECT_EQ(events_->payloads("update-checking").size(), 1u);
  EXPECT_EQ(events_->payloads("update-downloaded").size(), 1u);
}

// An unusable public key still emits update-checking but nothing after it, not even update-error.
TEST_F(UpdaterTest, UnusableKeyMeansNoUpdaterAndNoFurtherEvent) {
  app_->config.update_public_key = "not a key";
  check("newer");
  EXPECT_EQ(events_->names(), std::vector<std::string>{"update-checking"});
}

}  // namespace
}  // namespace brimvale::test
