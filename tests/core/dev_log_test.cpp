/*
 * Tests the developer log: write_dev_log lines reach dev-mode.log only while developer mode is on,
 * filtered by level and content and rewritten with a timestamp and an upper-case level. The second
 * suite builds DevLog directly with a clock to check the exact timestamp text and the size rule
 * that starts the file afresh when the next line would pass kDevLogLimitBytes.
 */
#include "test_support.h"

namespace brimvale::test {
namespace {

namespace fs = std::filesystem;

class DevLogTest : public AppFixture {
protected:
  fs::path log_file() const { return data_dir() / "dev-mode.log"; }
  void log(const std::string& level, const std::string& message) {
    // write_dev_log replies null whether the line is kept or dropped.
    EXPECT_EQ(ok("write_dev_log", {{"level", level}, {"message", message}}), nullptr);
  }
};

TEST_F(DevLogTest, NothingIsWrittenWhileDeveloperModeIsOff) {
  log("error", "boom");
  EXPECT_FALSE(fs::exists(log_file()));
  // The path is reported even though no file was created.
  EXPECT_EQ(ok("get_dev_log_path"), log_file().string());
}

TEST_F(DevLogTest, FiltersAndFormatsLines) {
  ok("set_dev_mode", {{"enabled", true}});
  struct Case {
    const char* level;
    const char* message;
    const char* written;
  };  // nullptr: dropped
  const Case cases[] = {
      {"error", "failed to load", "[ERROR] - failed to load"},
      {"", "plain", "[LOG] - plain"},
      {"  info ", "  at webpack://app/src/x.ts:1  ", "[INFO] - at [source]app/src/x.ts:1"},
      {"Warn", "careful", nullptr},
      {"CONSOLE.WARNING", "careful", nullptr},
      {"log", "Authorization: BeArEr abc", nullptr},
      {"log", "sent API_KEY=1", nullptr},
      {"log", "refresh Token expired", nullptr},
      {"log", "[HMR] connected", nullptr},
      {"log", "script from pagead2.googlesyndication.com failed", nullptr},
      {"log", "   ", nullptr},
      {"debug", "two\nlines", "[DEBUG] - two\nlines"},
  };
  std::string expected;
  for (const auto& c : cases) {
    log(c.level, c.message);
    if (c.written) expected += std::string(c.written) + "\n";
  }
  // Strip the timestamps, checking their shape.
  std::string text = read_text(log_file()), stripped;
  // Each entry opens with a 21-character bracketed timestamp and a space, so its text starts at
  // pos + 22; an entry ends only at a newline followed by '[', which keeps the two-line message
  // whole.
  size_t pos = 0;
  while (pos < text.size()) {
    ASSERT_EQ(text[pos], '[');
    ASSERT_EQ(text[pos + 20], ']') << text.substr(pos, 30);
    ASSERT_EQ(text[pos + 11], ' ');
    size_t end = text.find("\n[", pos + 1);
    end = end == std::string::npos ? text.size() : end + 1;
    stripped += text.substr(pos + 22, end - pos - 22);
    pos = end;
  }
  EXPECT_EQ(stripped, expected);
}

TEST(DevLogFormat, TimestampIsUtcAndSizeLimitStartsTheFileAfresh) {
  TempDir home;
  ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
  UserData user_data;
  SettingsStore settings(user_data);
  PersistentState on;
  on.devMode = true;
  settings.save(on);
  FakeClock clock;
  clock.set_wall_time(
      std::chrono::system_clock::time_point(std::chrono::seconds(1709251198)));  // 2024-02-29 23:59:58 UTC
  DevLog log(user_data, settings, {"a", "b", "c", "d"}, clock);
  const std::string line = *log.format_line("info", "x");
  EXPECT_EQ(line, "[2024-02-29 23:59:58] [INFO] - x\n");

  // The limit rule: append while the result fits; otherwise truncate. Use a sparse file to
  // stand just below the limit without writing 100 MiB.
  const auto file = log.path();
  // With gap zero the new line ends exactly at the limit; otherwise the file starts 10 bytes
  // further on, so appending would pass the limit.
  for (std::uintmax_t gap : {std::uintmax_t(0), std::uintmax_t(line.size())}) {
    write_text(file, "");
    fs::resize_file(file, kDevLogLimitBytes - line.size() + (gap ? 10 : 0));
    log.write("info", "x");
    if (gap) {
      EXPECT_EQ(read_text(file), line) << "over the limit: truncated to the new line";
    } else {
      EXPECT_EQ(fs::file_size(file), kDevLogLimitBytes) << "exactly at the limit: appended";
    }
  }
}

}  // namespace
}  // namespace brimvale::test
