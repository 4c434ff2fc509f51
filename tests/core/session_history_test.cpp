/*
 * Checks the play session history: how times are written, how the sessions file is serialised and
 * parsed, and what the load, delete and clear commands do with sessions.json in a game folder's
 * GameSessions. GameFixture supplies the game folder, its executable path and call, which runs a
 * command and returns a Reply. Damaged files read as empty with a message on stderr. A file that
 * cannot be read at all is an IO_ERROR that an append will not overwrite.
 */
#include "game/session_history.h"
#include "game_test_support.h"

namespace brimvale::game_test {
namespace {

using namespace std::chrono;

// Arguments follow the field order: start, end, minutes, realm.
PlaySession make(const std::string& start, const std::string& end, double minutes, const std::string& realm) {
  return {start, end, minutes, realm};
}

class SessionHistory : public GameFixture {
protected:
  fs::path file() const { return game_ / "GameSessions" / "sessions.json"; }
  // Reparses the reply's text so tests can index the sessions as plain JSON.
  nlohmann::json sessions_of(const Reply& r) { return nlohmann::json::parse(r.to_json_text()); }
};

TEST(SessionTime, FormatsUtcWithZeroMillisecondsAndClampsBeforeEpoch) {
  const sys_days day = year{2026} / January / 31;
  // Times are written in UTC with milliseconds always .000, so the 870 ms are dropped rather than
  // rounded.
  EXPECT_EQ(format_session_time(day + 18h + 5min + 9s + 870ms), "2026-01-31T18:05:09.000Z");
  // A time 48 hours before the epoch is clamped to the epoch itself.
  EXPECT_EQ(format_session_time(system_clock::time_point{} - hours(48)), "1970-01-01T00:00:00.000Z");
}

// Output uses two-space indentation and shortest numbers, such as 7.5 and 12.33, with quotes in
// text escaped. An empty list prints as "[]" on one line.
TEST(SessionFormat, PrettyPrintsWithShortestNumbers) {
  EXPECT_EQ(serialize_sessions({}), "[]");
  const std::string expected =
      "[\n"
      "  {\n"
      "    \"startTime\": \"2026-01-31T18:00:00.000Z\",\n"
      "    \"endTime\": \"2026-01-31T18:07:30.000Z\",\n"
      "    \"durationMinutes\": 7.5,\n"
      "    \"realmlist\": \"logon.example.org\"\n"
      "  },\n"
      "  {\n"
      "    \"startTime\": \"a\",\n"
      "    \"endTime\": \"b\",\n"
      "    \"durationMinutes\": 12.33,\n"
      "    \"realmlist\": \"say \\\"hi\\\"\"\n"
      "  }\n"
      "]";
  const std::vector<PlaySession> sessions = {
      make("2026-01-31T18:00:00.000Z", "2026-01-31T18:07:30.000Z", 7.5, "logon.example.org"),
      make("a", "b", 12.33, "say \"hi\"")};
  EXPECT_EQ(serialize_sessions(sessions), expected);
  // Parsing the printed text gives back the same duration and the escaped realm.
  const auto back = parse_sessions(expected);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].duration_minutes, 12.33);
  EXPECT_EQ(back[1].realmlist, "say \"hi\"");
}

TEST(SessionFormat, ReadsTheFourValueArrayForm) {
  // An array of four values is read in field order, and an object with an extra key is still
  // accepted.
  const auto sessions = parse_sessions(R"([["s", "e", 6, "r"], {"startTime": "s2", "endTime": "e2",
      "durationMinutes": 9.25, "realmlist": "", "extra": true}])");
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0].start_time, "s");
  EXPECT_EQ(sessions[0].duration_minutes, 6);
  EXPECT_EQ(sessions[1].duration_minutes, 9.25);
}

TEST_F(SessionHistory, NeverPlayedClientHasAnEmptyHistory) {
  // Loading creates the GameSessions folder but writes no file.
  EXPECT_FALSE(fs::exists(game_ / "GameSessions"));
  const Reply r = call("load_sessions", {{"exePath", exe_.string()}});
  ASSERT_TRUE(r.ok()) << r.to_json_text();
  EXPECT_EQ(r.to_json_text(), "[]");
  EXPECT_TRUE(fs::is_directory(game_ / "GameSessions"));
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(SessionHistory, DamagedFileReadsAsEmptyAndIsReplacedOnTheNextSave) {
  // Each of these is refused: not an array, cut-off text, missing fields, a number where text
  // belongs, a three-value array, and a repeated key.
  const std::vector<std::string> damaged = {
      "{}",
      "[{\"startTime\": \"2026-01-31T18:00:00.000Z\", \"endTi",
      R"([{"startTime": "a", "endTime": "b"}])",
      R"([{"startTime": 1, "endTime": "b", "durationMinutes": 5, "realmlist": ""}])",
      R"([["a", "b", 5]])",
      R"([{"startTime": "a", "startTime": "a", "endTime": "b", "durationMinutes": 5, "realmlist": ""}])"};
  for (const auto& text : damaged) {
    SCOPED_TRACE(text);
    write_text(file(), text);
    ::testing::internal::CaptureStderr();
    const Reply r = call("load_sessions", {{"exePath", exe_.string()}});
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.to_json_text(), "[]");
    EXPECT_TRUE(err.starts_with("[Brimvale] Failed to parse sessions file: ")) << err;
    EXPECT_EQ(read_text(file()), text) << "the damaged file stays until the next save";
  }
  ::testing::internal::CaptureStderr();
  // Appending after damage replaces the file with a valid one holding only the new session.
  append_session(exe_, make("s", "e", 6, "r"));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(parse_sessions(read_text(file())).size(), 1u);
}

TEST_F(SessionHistory, DeleteRemovesOneEntryAndIgnoresIndexesOutOfRange) {
  save_sessions(exe_, {make("s0", "e0", 5, "a"), make("s1", "e1", 6, "b"), make("s2", "e2", 7, "c")});
  // Index 3 is one past the end of three sessions, and the list comes back unchanged rather than
  // as an error.
  const Reply out_of_range = call("delete_session", {{"exePath", exe_.string()}, {"index", 3u}});
  ASSERT_TRUE(out_of_range.ok());
  EXPECT_EQ(sessions_of(out_of_range).size(), 3u);

  const Reply r = call("delete_session", {{"exePath", exe_.string()}, {"index", 0u}});
  ASSERT_TRUE(r.ok()) << r.to_json_text();
  const auto list = sessions_of(r);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["startTime"], "s1");
  EXPECT_EQ(list[1]["realmlist"], "c");
  // The reply keeps startTime as the first key of each session.
  EXPECT_EQ(r.value[0].begin().key(), "startTime");
  EXPECT_EQ(parse_sessions(read_text(file())).size(), 2u);

  // A negative index fails argument checking, so the reply is rejected rather than ok.
  EXPECT_EQ(call("delete_session", {{"exePath", exe_.string()}, {"index", -1}}).kind, Reply::Kind::Rejected);
}

TEST_F(SessionHistory, ClearLeavesAnEmptyArrayFile) {
  save_sessions(exe_, {make("s0", "e0", 5, "a")});
  const Reply r = call("clear_sessions", {{"exePath", exe_.string()}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.to_json_text(), "[]");
  // The file stays in place, holding an empty array.
  EXPECT_EQ(read_text(file()), "[]");
}

TEST_F(SessionHistory, SaveReplacesTheFileWithoutLeavingTemporaries) {
  save_sessions(exe_, {make("s0", "e0", 5, "a")});
  save_sessions(exe_, {make("s0", "e0", 5, "a"), make("s1", "e1", 8, "b")});
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(game_ / "GameSessions")) names.push_back(e.path().filename().string());
  // The second save replaced the first whole, and no temporary file remains beside it.
  EXPECT_EQ(names, std::vector<std::string>{"sessions.json"});
}

TEST_F(SessionHistory, RejectsPathsOutsideGamesAndUnreadableFiles) {
  // An executable outside any game installation is refused with INVALID_PATH.
  write_text(root_ / "elsewhere" / "Wow.exe", "MZ");
  struct Case {
    std::string exe;
    std::string code, message;
  } cases[] = {
      {(root_ / "elsewhere" / "Wow.exe").string(), "INVALID_PATH",
       "Path is not inside a World of Warcraft installation."},
      {"Games/WoW/Wow.exe", "INVALID_PATH", "Path must be an absolute path."},
      {"  ", "INVALID_PATH", "Path is required."},
  };
  for (const auto& c : cases) {
    // Both commands check the path the same way, including treating blank text as no path.
    for (const char* command : {"load_sessions", "clear_sessions"}) {
      SCOPED_TRACE(std::string(command) + " " + c.exe);
      expect_error(call(command, {{"exePath", c.exe}}), c.code, c.message);
    }
  }
  // A file that cannot be read as text fails to load with IO_ERROR instead of reading as empty.
  write_text(file(), "[\"\xff\xfe\"]");
  expect_error(call("load_sessions", {{"exePath", exe_.string()}}), "IO_ERROR");
  EXPECT_THROW(append_session(exe_, make("s", "e", 6, "")), CommandError);
  EXPECT_EQ(read_text(file()), "[\"\xff\xfe\"]") << "an unreadable history is never overwritten by an append";
}

}  // namespace
}  // namespace brimvale::game_test
