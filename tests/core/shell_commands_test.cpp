/*
 * Tests the shell commands for app info, window background, opening URLs and paths, revealing a
 * file and the open dialog, all through ShellHarness. The harness routes each call to the app and
 * records what its fake window, opener and dialogs receive. Each test checks the reply and those
 * recordings, so a refused input must be seen to leave the fakes untouched. error_code and
 * error_message read fields from error replies and give an empty string for any other kind of
 * reply.
 */
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace brimvale {
namespace {

using nlohmann::json;
using shell_test::ShellHarness;

std::string error_code(const Reply& r) { return r.kind == Reply::Kind::Error ? r.value.value("code", "") : ""; }
std::string error_message(const Reply& r) { return r.kind == Reply::Kind::Error ? r.value.value("message", "") : ""; }

TEST(ShellCommands, AppInfoNamesTheBuildInKeyOrder) {
  ShellHarness h;
  const Reply r = h.call("get_app_info", json::object());
  ASSERT_TRUE(r.ok());
  // The keys must come out in this order, not sorted.
  EXPECT_EQ(r.to_json_text(), R"({"version":"2.0.4","platform":"linux","name":"Brimvale"})");
}

TEST(ShellCommands, WindowBackgroundAcceptsHexColours) {
  // Three- and six-digit forms are accepted in either case, with surrounding whitespace trimmed. A
  // three-digit value doubles each digit, so #1a2 gives 0x11, 0xaa, 0x22.
  const struct {
    const char* input;
    Rgb expected;
  } cases[] = {
      {"#121212", {0x12, 0x12, 0x12}},
      {"#FFF", {0xff, 0xff, 0xff}},
      {"#1a2", {0x11, 0xaa, 0x22}},
      {"  #0A0b0C \t", {0x0a, 0x0b, 0x0c}},
  };
  for (const auto& c : cases) {
    // A new harness for each case, so colors holds only this call's value.
    ShellHarness h;
    const Reply r = h.call("set_window_background", {{"color", c.input}});
    ASSERT_TRUE(r.ok()) << c.input << ": " << r.to_json_text();
    EXPECT_EQ(r.to_json_text(), "null");
    ASSERT_EQ(h.window->colors.size(), 1u) << c.input;
    EXPECT_EQ(h.window->colors[0], c.expected) << c.input;
  }
}

TEST(ShellCommands, WindowBackgroundRefusesEverythingElseBeforeTouchingTheWindow) {
  // A missing #, four digits, a non-hex digit, an empty string, a space after # and other colour
  // syntax all fail with one message.
  for (const char* bad : {"121212", "#1234", "#12g", "", "#", "# 123", "#12345g", "rgb(1,2,3)"}) {
    ShellHarness h;
    const Reply r = h.call("set_window_background", {{"color", bad}});
    EXPECT_EQ(error_code(r), "INVALID_COLOR") << bad;
    EXPECT_EQ(error_message(r), "Window background color must be a hex value.") << bad;
    EXPECT_TRUE(h.window->colors.empty()) << bad;
  }
}

TEST(ShellCommands, WindowBackgroundReportsAMissingOrFailingWindow) {
  ShellHarness h;
  // fail makes the fake window refuse, and its text comes back as the error message.
  h.window->fail = true;
  Reply r = h.call("set_window_background", {{"color", "#000"}});
  EXPECT_EQ(error_code(r), "WINDOW_ERROR");
  EXPECT_EQ(error_message(r), "window system said no");

  h.app.shell.attach_window(nullptr);  // browser mode and the command line have no window
  r = h.call("set_window_background", {{"color", "#000"}});
  EXPECT_EQ(r.to_json_text(), R"({"code":"WINDOW_UNAVAILABLE","message":"The main window is not available."})");
  // The colour is still checked first.
  EXPECT_EQ(error_code(h.call("set_window_background", {{"color", "#12g"}})), "INVALID_COLOR");
}

TEST(ShellCommands, ExternalUrlsOnlyHttpAndHttps) {
  ShellHarness h;
  // The scheme is matched in any case, and surrounding spaces are trimmed before opening, as the
  // recorded calls show.
  for (const char* ok :
       {"https://example.com/a?b=c", "HTTPS://EXAMPLE.COM/", "http://localhost:8080/", "  https://x.test  "}) {
    EXPECT_TRUE(h.call("open_external_url", {{"url", ok}}).ok()) << ok;
  }
  EXPECT_EQ(h.opener->calls, (std::vector<std::string>{"url https://example.com/a?b=c", "url HTTPS://EXAMPLE.COM/",
                                                       "url http://localhost:8080/", "url https://x.test"}));
  // Other schemes, an embedded CR or LF, blank input and input without a scheme are all refused.
  for (const char* bad : {"ftp://example.com/", "javascript:alert(1)", "file:///etc/passwd", "https://a.test/\nx",
                          "https://a.test/\rx", "", "   ", "example.com", "data:text/html,hi"}) {
    const Reply r = h.call("open_external_url", {{"url", bad}});
    EXPECT_EQ(error_code(r), "INVALID_URL") << bad;
    EXPECT_EQ(error_message(r), "Only http and https URLs are allowed.") << bad;
  }
  // Still four calls, so no refused URL reached the opener.
  EXPECT_EQ(h.opener->calls.size(), 4u);

  // The opener's failure text becomes the error message.
  h.opener->fail_with = "no browser installed";
  const Reply r = h.call("open_external_url", {{"url", "https://example.com"}});
  EXPECT_EQ(error_code(r), "OPEN_URL_FAILED");
  EXPECT_EQ(error_message(r), "no browser installed");
}

TEST(ShellCommands, OpenPathChecksThePathThenOpensIt) {
  ShellHarness h;
  const auto file = h.home.path() / "notes.txt";
  std::ofstream(file) << "x";

  const struct {
    std::string input;
    const char* code;
    const char* message;
  } refused[] = {
      {"", "INVALID_PATH", "Path is required."},
      {"relative/notes.txt", "INVALID_PATH", "Path must be an absolute path."},
      {"file://" + file.string(), "INVALID_PATH", "URL paths are not allowed."},
      {"https://example.com/x", "INVALID_PATH", "URL paths are not allowed."},
      {file.string() + "|rm", "INVALID_PATH", "Path contains invalid characters."},
      {(h.home.path() / "missing.txt").string(), "NOT_FOUND", "Path does not exist."},
  };
  for (const auto& c : refused) {
    const Reply r = h.call("open_path", {{"path", c.input}});
    EXPECT_EQ(error_code(r), c.code) << c.input;
    EXPECT_EQ(error_message(r), c.message) << c.input;
  }
  EXPECT_TRUE(h.opener->calls.empty());

  // Quotes and doubled separators are normalised away.
  const std::string doubled = h.home.path().string() + "//notes.txt";
  ASSERT_TRUE(h.call("open_path", {{"path", "\"" + doubled + "\""}}).ok());
  // The opener receives the cleaned path, which the fake records with its call kind in front.
  EXPECT_EQ(h.opener->calls, std::vector<std::string>{"path " + file.string()});

  h.opener->fail_with = "no program for text files";
  const Reply r = h.call("open_path", {{"path", file.string()}});
  EXPECT_EQ(error_code(r), "OPEN_PATH_FAILED");
  EXPECT_EQ(error_message(r), "no program for text files");
}

TEST(ShellCommands, RevealCreatesAMissingFileSoThereIsSomethingToSelect) {
  ShellHarness h;
  // Neither the file nor its two parent folders exist yet.
  const auto target = h.home.path() / "exports" / "new" / "backup.zip";
  ASSERT_TRUE(h.call("show_item_in_folder", {{"filePath", target.string()}}).ok());
  EXPECT_TRUE(std::filesystem::is_regular_file(target));
  // Created empty, together with its parent folders.
  EXPECT_EQ(std::filesystem::file_size(target), 0u);
  EXPECT_EQ(h.opener->calls, std::vector<std::string>{"reveal " + target.string()});

  // An existing file keeps its content.
  std::ofstream(target) << "data";
  ASSERT_TRUE(h.call("show_item_in_folder", {{"filePath", target.string()}}).ok());
  // 4 bytes, so "data" was kept rather than truncated.
  EXPECT_EQ(std::filesystem::file_size(target), 4u);

  // Relative paths are refused.
  EXPECT_EQ(error_code(h.call("show_item_in_folder", {{"filePath", "exports/backup.zip"}})), "INVALID_PATH");
  h.opener->fail_with = "no file manager";
  const Reply r = h.call("show_item_in_folder", {{"filePath", target.string()}});
  EXPECT_EQ(error_code(r), "REVEAL_FAILED");
  EXPECT_EQ(error_message(r), "no file manager");
}

TEST(ShellCommands, RevealReportsNotFoundWhenTheFileCannotBeMade) {
  ShellHarness h;
  const auto blocker = h.home.path() / "plain-file";
  // A plain file stands where a parent folder is needed, so the file cannot be created. The reveal
  // then reports NOT_FOUND without calling the opener.
  std::ofstream(blocker) << "x";
  const Reply r = h.call("show_item_in_folder", {{"filePath", (blocker / "inside.txt").string()}});
  EXPECT_EQ(r.to_json_text(), R"({"code":"NOT_FOUND","message":"Path does not exist."})");
  EXPECT_TRUE(h.opener->calls.empty());
}

TEST(ShellCommands, OpenDialogPassesModeAndUsableFilters) {
  ShellHarness h;
  h.dialogs->answer = "/games/wow/Wow.exe";
  // A filter whose only extension is * is dropped, and * is removed from a mixed list.
  Reply r = h.call("show_open_dialog", {{"options",
                                         {{"properties", {"openFile"}},
                                          {"filters",
                                           {{{"name", "ZIP"}, {"extensions", {"zip"}}},
                                            {{"name", "All"}, {"extensions", {"*"}}},
                                            {{"name", "Mixed"}, {"extensions", {"*", "exe"}}}}}}}});
  ASSERT_TRUE(r.ok()) << r.to_json_text();
  EXPECT_EQ(r.to_json_text(), R"(["/games/wow/Wow.exe"])");
  ASSERT_EQ(h.dialogs->requests.size(), 1u);
  const auto& request = h.dialogs->requests[0];
  EXPECT_FALSE(request.pick_folder);
  ASSERT_EQ(request.filters.size(), 2u);
  EXPECT_EQ(request.filters[0].name, "ZIP");
  EXPECT_EQ(request.filters[0].extensions, std::vector<std::string>{"zip"});
  EXPECT_EQ(request.filters[1].name, "Mixed");
  EXPECT_EQ(request.filters[1].extensions, std::vector<std::string>{"exe"});

  // With no answer the reply is an empty array. openDirectory sets pick_folder.
  h.dialogs->answer.reset();
  r = h.call("show_open_dialog", {{"options", {{"properties", {"openDirectory"}}}}});
  EXPECT_EQ(r.to_json_text(), "[]");
  EXPECT_TRUE(h.dialogs->requests[1].pick_folder);

  // No options, or null: one file, no filters.
  EXPECT_TRUE(h.call("show_open_dialog", json::object()).ok());
  EXPECT_TRUE(h.call("show_open_dialog", {{"options", nullptr}}).ok());
  EXPECT_FALSE(h.dialogs->requests[2].pick_folder);
  EXPECT_TRUE(h.dialogs->requests[3].filters.empty());
}

TEST(ShellCommands, OpenDialogRefusesMalformedOptionsAndNeedsAWindow) {
  ShellHarness h;
  // Malformed options fail argument decoding with a Rejected reply whose text names the field and
  // the problem. This happens before any dialog request is made.
  const struct {
    json options;
    const char* rejection;
  } cases[] = {
      {"zip",
       "invalid args `options` for command `show_open_dialog`: invalid type: string \"zip\", expected struct "
       "OpenDialogOptions"},
      {{{"properties", "openDirectory"}},
       "invalid args `options` for command `show_open_dialog`: invalid type: string \"openDirectory\", expected a "
       "sequence"},
      {{{"filters", {{{"name", "ZIP"}}}}},
       "invalid args `options` for command `show_open_dialog`: missing field `extensions`"},
  };
  for (const auto& c : cases) {
    const Reply r = h.call("show_open_dialog", {{"options", c.options}});
    EXPECT_EQ(r.kind, Reply::Kind::Rejected) << c.options.dump();
    EXPECT_EQ(r.text, c.rejection);
  }
  EXPECT_TRUE(h.dialogs->requests.empty());

  // With no dialog provider, even a valid call reports WINDOW_UNAVAILABLE.
  h.app.shell.attach_dialogs(nullptr);
  EXPECT_EQ(error_code(h.call("show_open_dialog", json::object())), "WINDOW_UNAVAILABLE");
}

}  // namespace
}  // namespace brimvale
