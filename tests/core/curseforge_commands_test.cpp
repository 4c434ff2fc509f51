/*
 * Tests the CurseForge commands against a local HTTP server that records each request and can
 * inject queued faults. Each test calls invoke on a command, then reads the recorded curseforgeApi
 * requests to check the path, query and headers sent, and uses ok or error_of to check the reply.
 * The API key variable is cleared around each test, so the key sent is the server config's default
 * unless a test sets one. Retry waits are read from the fixture's clock, which records each
 * requested sleep in milliseconds.
 */
#include "core/stand_in_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace brimvale::test {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

class CurseForgeTest : public StandInTest {
protected:
  // Clearing the key variable on both sides of each test keeps a key set mid-test from leaking
  // into the next one.
  void SetUp() override {
    StandInTest::SetUp();
    ::unsetenv("BRIMVALE_CURSEFORGE_API_KEY");
  }
  void TearDown() override {
    ::unsetenv("BRIMVALE_CURSEFORGE_API_KEY");
    StandInTest::TearDown();
  }

  // Parsing with ordered_json lets tests check that the server's key order is kept; a failed reply
  // is reported but still parsed.
  ordered_json ok(const Reply& reply) {
    EXPECT_TRUE(reply.ok()) << reply.to_json_text();
    return ordered_json::parse(reply.to_json_text());
  }
  json api_requests() { return server().requests("curseforgeApi"); }
  std::string last_path() { return api_requests().back()["path"].get<std::string>(); }
  // Queues a fault for requests whose path matches exactly, applied to that many matching requests
  // in turn.
  void fault(const std::string& path, const json& what, int times = 1) {
    server().queue_fault({{"match", {{"path", path}}}, {"fault", what}, {"times", times}});
  }
  // The key sent when the environment variable is unset or blank.
  std::string default_key() { return server().config()["apiKeys"]["curseforge"].get<std::string>(); }
  // The waits between attempts, in milliseconds.
  std::vector<long long> waits() const { return clock_.sleeps_ms(); }
};

TEST_F(CurseForgeTest, SearchSendsTheKindsVersionsInOrder) {
  const ordered_json result = ok(invoke("curseforge_search", {{"gameVersion", "tbc-classic"}}));
  // The kind's game versions are sent newest first as repeated gameVersion parameters, after the
  // fixed game, sort and paging parameters.
  EXPECT_EQ(last_path(),
            "/v1/mods/search?gameId=1&gameVersionTypeId=73246&sortField=1&sortOrder=desc&index=0&pageSize=20"
            "&gameVersion=2.5.4&gameVersion=2.5.3&gameVersion=2.5.2&gameVersion=2.5.1");
  const json request = api_requests().back();
  EXPECT_EQ(request["headers"]["x-api-key"], default_key());
  EXPECT_EQ(request["headers"]["accept"], "application/json");
  // 1001 and the ten browsable tbc addons of the fixture, in the fixture's order.
  ASSERT_EQ(result["addons"].size(), 11u);
  EXPECT_EQ(result["addons"][0]["id"], 1001);
  // ordered_json keeps the server's key order, so id stays the first key.
  EXPECT_EQ(result["addons"][0].begin().key(), "id") << "CurseForge's own key order is kept";
  EXPECT_EQ(result["pagination"]["totalCount"], 11);

  // Optional filters come after the versions; the search text is trimmed and form-encoded, with
  // spaces as + and & as %26.
  ok(invoke("curseforge_search", {{"gameVersion", "cata-classic"},
                                  {"searchFilter", "  bag sorter & more "},
                                  {"categoryId", 1020u},
                                  {"sortField", 2u},
                                  {"sortOrder", "asc"},
                                  {"index", 40u},
                                  {"pageSize", 10u}}));
  EXPECT_EQ(last_path(),
            "/v1/mods/search?gameId=1&gameVersionTypeId=77522&sortField=2&sortOrder=asc&index=40&pageSize=10"
            "&gameVersion=4.4.2&gameVersion=4.4.1&gameVersion=4.4.0&searchFilter=bag+sorter+%26+more&categoryId=1020");

  // Blank search text and a null category are left out of the query altogether.
  ok(invoke("curseforge_search",
            {{"gameVersion", "vanilla-classic"}, {"searchFilter", "   "}, {"categoryId", nullptr}}));
  EXPECT_EQ(last_path().find("searchFilter"), std::string::npos);
  EXPECT_EQ(last_path().find("categoryId"), std::string::npos);

  const ordered_json bare =
      ok(invoke("curseforge_search", {{"gameVersion", "wotlk-classic"}, {"searchFilter", "no pagination"}}));
  // Even with no matches the reply keeps both addons and pagination.totalCount, here an empty list
  // and zero.
  EXPECT_EQ(bare, (ordered_json{{"addons", ordered_json::array()}, {"pagination", {{"totalCount", 0}}}}));
}

TEST_F(CurseForgeTest, UnsupportedKindsAreRefusedBeforeAnyRequest) {
  // Matching is exact, so other case, surrounding spaces and short names are refused, and the
  // message echoes the kind as given.
  for (const std::string kind : {"mop-classic", "TBC-CLASSIC", "tbc", "", " tbc-classic"}) {
    EXPECT_EQ(error_of(invoke("curseforge_search", {{"gameVersion", kind}})),
              (json{{"code", "UNSUPPORTED_VERSION"}, {"message", "Unsupported game version: " + kind}}));
  }
  // Refused kinds never reach the server.
  EXPECT_TRUE(api_requests().empty());
}

TEST_F(CurseForgeTest, DetailsAndDownloadAddress) {
  const ordered_json details = ok(invoke("curseforge_addon_details", {{"addonId", 1002u}}));
  EXPECT_EQ(details["name"], "Bag Sorter");
  EXPECT_EQ(last_path(), "/v1/mods/1002");

  // The download command replies with the URL string itself, not an object around it.
  EXPECT_EQ(ok(invoke("curseforge_download_url", {{"modId", 1002u}, {"fileId", 5004u}})),
            url("edge.forgecdn.localhost", "/files/5/004/BagSorter-4.4.zip"));
  EXPECT_EQ(last_path(), "/v1/mods/1002/files/5004/download-url");

  // An answer without `data` gives null.
  fault("/v1/mods/1002", {{"status", 200}});
  EXPECT_EQ(ok(invoke("curseforge_addon_details", {{"addonId", 1002u}})), nullptr);
}

TEST_F(CurseForgeTest, ErrorsCarryStatusAndBody) {
  const json missing = error_of(invoke("curseforge_addon_details", {{"addonId", 9999u}}));
  EXPECT_EQ(missing["code"], "IO_ERROR");
  // The message is the status code, the reason phrase, then the raw response body.
  EXPECT_EQ(missing["message"], "CurseForge API error: 404 Not Found {\"error\":\"Mod 9999 not found\"}");

  ::setenv("BRIMVALE_CURSEFORGE_API_KEY", "not-a-key", 1);
  // A bad key yields the 403 body in the message, but the key itself is never echoed.
  const std::string refused = error_of(invoke("curseforge_categories", json::object()))["message"];
  EXPECT_TRUE(refused.starts_with("CurseForge API error: 403 Forbidden ")) << refused;
  EXPECT_NE(refused.find("the API key is missing or invalid"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("not-a-key"), std::string::npos);
  ::unsetenv("BRIMVALE_CURSEFORGE_API_KEY");

  // An HTML body served with status 200 fails JSON parsing, and the parser's message is surfaced
  // as IO_ERROR.
  fault("/v1/mods/search", {{"status", 200}, {"bytes", 64}, {"prefix", "<html>"}, {"type", "text/html"}});
  const json not_json = error_of(invoke("curseforge_search", {{"gameVersion", "tbc-classic"}}));
  EXPECT_EQ(not_json["code"], "IO_ERROR");
  EXPECT_NE(not_json["message"].get<std::string>().find("parse error"), std::string::npos) << not_json;

  // A connection reset on details is reported at once; no waits are recorded because only the
  // files request is retried.
  fault("/v1/mods/1001", {{"reset", true}});
  EXPECT_EQ(error_of(invoke("curseforge_addon_details", {{"addonId", 1001u}}))["code"], "IO_ERROR");
  EXPECT_TRUE(waits().empty()) << "only the files request is repeated";
}

TEST_F(CurseForgeTest, TheKeyComesFromTheEnvironmentUnlessBlank) {
  // A distinct non-default key; the second case pads it with spaces to show it is trimmed before
  // sending.
  const std::string other = "$2a$10$" + std::string(53, 'k');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"   ", default_key()}, {"  " + other + " ", other}, {"", default_key()}};
  for (const auto& [env, sent] : cases) {
    ::setenv("BRIMVALE_CURSEFORGE_API_KEY", env.c_str(), 1);
    ok(invoke("curseforge_addon_details", {{"addonId", 1001u}}));
    EXPECT_EQ(api_requests().back()["headers"]["x-api-key"], sent) << "'" << env << "'";
  }
}

TEST_F(CurseForgeTest, FilesAreAskedUpToThreeTimes) {
  const ordered_json files = ok(
      invoke("curseforge_addon_files", {{"addonId", 1001u}, {"gameVersionTypeId", 73246u}, {"gameVersion", "2.5.4"}}));
  // Only the file matching the version filter comes back.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]["id"], 5002);
  EXPECT_EQ(last_path(), "/v1/mods/1001/files?gameVersionTypeId=73246&gameVersion=2.5.4");
  // Success on the first attempt never waits.
  EXPECT_TRUE(waits().empty());

  ok(invoke("curseforge_addon_files", {{"addonId", 1001u}, {"gameVersion", "  "}}));
  EXPECT_EQ(last_path(), "/v1/mods/1001/files") << "a blank version is not sent";

  // Always empty: three requests, waits between them, the empty list.
  server().reset();
  EXPECT_EQ(ok(invoke("curseforge_addon_files", {{"addonId", 1003u}})), ordered_json::array());
  EXPECT_EQ(api_requests().size(), 3u);
  EXPECT_EQ(waits(), (std::vector<long long>{500, 1000}));

  // One failure, then files.
  server().reset();
  clock_.clear_sleeps();
  fault("/v1/mods/1002/files", {{"status", 502}});
  // One 502 costs one 500 ms wait, and the second attempt returns both files.
  EXPECT_EQ(ok(invoke("curseforge_addon_files", {{"addonId", 1002u}})).size(), 2u);
  EXPECT_EQ(waits(), (std::vector<long long>{500}));

  // Failing every time: the third failure is reported after its wait.
  clock_.clear_sleeps();
  // With three failures queued, the third failure is also followed by a 1500 ms wait before the
  // error is returned, so three requests give three waits.
  fault("/v1/mods/1002/files", {{"status", 500}}, 3);
  const json error = error_of(invoke("curseforge_addon_files", {{"addonId", 1002u}}));
  EXPECT_EQ(error["message"], "CurseForge API error: 500 Internal Server Error {\"message\":\"stand-in fault 500\"}");
  EXPECT_EQ(waits(), (std::vector<long long>{500, 1000, 1500}));
}

TEST_F(CurseForgeTest, CategoriesBecomeATree) {
  const ordered_json tree = ok(invoke("curseforge_categories", json::object()));
  EXPECT_EQ(last_path(), "/v1/categories?gameId=1");
  // Top-level categories become value and label pairs, with hasChildren true only for 1010, the
  // one that has child entries.
  EXPECT_EQ(tree["parentCategories"], (ordered_json{
                                          {{"value", 1010}, {"label", "Quests"}, {"hasChildren", true}},
                                          {{"value", 1020}, {"label", "Bags & Inventory"}, {"hasChildren", false}},
                                          {{"value", 1030}, {"label", "Standalone"}, {"hasChildren", false}},
                                      }));
  // Children are grouped under their parent id as a string key, and each keeps its parentId.
  EXPECT_EQ(tree["childCategories"],
            (ordered_json{{"1010",
                           {{{"value", 1011}, {"label", "Quest Tracking"}, {"parentId", 1010}},
                            {{"value", 1012}, {"label", "Quest Maps"}, {"parentId", 1010}}}}}));
  std::vector<int> kept;
  for (const auto& c : tree["allCategories"]) kept.push_back(c["id"].get<int>());
  // allCategories keeps the raw entries in the server's order, minus the excluded ones.
  EXPECT_EQ(kept, (std::vector<int>{1010, 1011, 1020, 1030, 1012})) << "the class entry and other classes are left out";
  EXPECT_EQ(tree["allCategories"][0]["slug"], "quests") << "entries are passed on unchanged";
}

}  // namespace
}  // namespace brimvale::test
