// Small pure parts of the shell: setup-mode decision, launch switches, asset names,
// access rules of browser mode, scripted dialog answers, the content security policy.
#include "app/launch_options.h"
#include "host/scripted_dialogs.h"
#include "installer/setup_mode.h"
#include "shell/assets.h"
#include "shell/content_policy.h"
#include "shell/serve/serve_access.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace brimvale {
namespace {

TEST(SetupMode, FirstRuleThatAppliesWins) {
  shell_test::TempHome home;
  const auto with_marker = home.path() / "with";
  const auto without_marker = home.path() / "without";
  std::filesystem::create_directories(with_marker);
  std::filesystem::create_directories(without_marker);
  // Writing an empty string still creates the file; only its presence matters to the rows that use
  // with_marker.
  std::ofstream(with_marker / ".setup-pending") << "";
  using Args = std::vector<std::string>;
  // Each row gives the arguments, the environment value (nullopt meaning unset), the folder
  // searched for the marker, and the expected answer.
  const struct {
    Args args;
    std::optional<std::string> env;
    std::optional<std::filesystem::path> folder;
    bool expected;
  } cases[] = {
      {{"--setup"}, std::nullopt, without_marker, true},
      {{"--x", "--install-wizard"}, std::nullopt, without_marker, true},
      {{"--SETUP"}, std::nullopt, without_marker, false},
      {{"setup"}, std::nullopt, without_marker, false},
      {{}, "1", without_marker, true},
      {{}, "true", without_marker, true},
      {{}, "TRUE", without_marker, true},
      {{}, "True", without_marker, false},
      {{}, "yes", without_marker, false},
      {{}, " 1", without_marker, false},
      {{}, "", without_marker, false},
      {{}, "yes", with_marker, true},
      {{}, std::nullopt, with_marker, true},
      {{}, std::nullopt, std::nullopt, false},
      {{}, std::nullopt, without_marker, false},
  };
  for (const auto& c : cases) {
    // The message prints the last switch, the environment value and the folder, so a failing row
    // can be found.
    EXPECT_EQ(decide_setup_mode(c.args, c.env, c.folder), c.expected)
        << (c.args.empty() ? "" : c.args.back()) << " env=" << c.env.value_or("(unset)")
        << " folder=" << (c.folder ? c.folder->string() : "(none)");
  }
  // Setup mode holds only while active is set and finished is not; setting finished ends it even
  // though active stays true.
  SetupUiState state;
  EXPECT_FALSE(state.is_setup_mode());
  state.active = true;
  EXPECT_TRUE(state.is_setup_mode());
  state.finished = true;
  EXPECT_FALSE(state.is_setup_mode());
}

TEST(LaunchOptions, ReadsModeSwitchesAndRefusesUnusableOnes) {
  // The port is the argument after --port, and serve is set by --serve.
  auto o = parse_launch_options({"--serve", "--port", "8123"});
  EXPECT_TRUE(o.serve);
  EXPECT_EQ(o.port, 8123);
  EXPECT_TRUE(o.error.empty());
  // --setup leaves serve false, and the screenshot path is kept exactly as given.
  o = parse_launch_options({"--setup", "--self-test-screenshot", "/tmp/a.png"});
  EXPECT_FALSE(o.serve);
  EXPECT_EQ(o.self_test_screenshot, std::filesystem::path("/tmp/a.png"));
  EXPECT_TRUE(o.error.empty());
  // error is filled for a missing, zero, oversized (70000) or non-numeric port, --port without
  // --serve, a screenshot switch with no path, and a screenshot combined with --serve.
  for (const auto& bad : std::vector<std::vector<std::string>>{{"--serve", "--port"},
                                                               {"--serve", "--port", "0"},
                                                               {"--serve", "--port", "70000"},
                                                               {"--serve", "--port", "80x"},
                                                               {"--port", "8080"},
                                                               {"--self-test-screenshot"},
                                                               {"--serve", "--self-test-screenshot", "a.png"}}) {
    EXPECT_FALSE(parse_launch_options(bad).error.empty()) << bad.back();
  }
}

TEST(Assets, RequestPathsMapToKeysInsideTheRoot) {
  using shell::asset_key_for;
  // Both an empty path and "/" map to index.html, and any query or fragment is dropped.
  EXPECT_EQ(asset_key_for("/"), "index.html");
  EXPECT_EQ(asset_key_for(""), "index.html");
  EXPECT_EQ(asset_key_for("/index.html?x=1#top"), "index.html");
  EXPECT_EQ(asset_key_for("/assets/index-abc.js"), "assets/index-abc.js");
  // Percent escapes are decoded, so %20 becomes a space in the key.
  EXPECT_EQ(asset_key_for("/fonts/My%20Font.woff2"), "fonts/My Font.woff2");
  // Each of these gives an empty optional: parent steps (also when percent-encoded), "." steps,
  // empty steps, backslashes, an encoded NUL, cut-off or non-hex escapes, and a path ending in a
  // slash.
  for (const char* bad : {"/../etc/passwd", "/assets/../../x", "/%2e%2e/x", "/a/./b", "/a//b", "/a\\b", "/a%00b",
                          "/a%2", "/a%zz", "/assets/"}) {
    EXPECT_FALSE(asset_key_for(bad)) << bad;
  }
  // The extension match ignores case. A dot in a folder name does not count as an extension, so
  // README falls back to application/octet-stream.
  EXPECT_EQ(shell::mime_type_for("assets/a.JS"), "text/javascript");
  EXPECT_EQ(shell::mime_type_for("index.html"), "text/html");
  EXPECT_EQ(shell::mime_type_for("a.woff2"), "font/woff2");
  EXPECT_EQ(shell::mime_type_for("img/x.svg"), "image/svg+xml");
  EXPECT_EQ(shell::mime_type_for("dir.v2/README"), "application/octet-stream");
}

TEST(ServeAccess, HostOriginAndTokenRules) {
  shell::ServeAccessRules rules{4242, "secret-token"};
  // The Host value must carry exactly port 4242. The host name is compared without case, and a
  // missing port or any other name is refused.
  EXPECT_TRUE(rules.host_allowed("127.0.0.1:4242"));
  EXPECT_TRUE(rules.host_allowed("LOCALHOST:4242"));
  EXPECT_FALSE(rules.host_allowed("127.0.0.1:4243"));
  EXPECT_FALSE(rules.host_allowed("127.0.0.1"));
  EXPECT_FALSE(rules.host_allowed("evil.test:4242"));
  // An empty origin passes only when the second argument is false. When it is true, the origin
  // must be exactly http loopback with the port, so https, or a longer host that starts with the
  // same text, fails.
  EXPECT_TRUE(rules.origin_allowed("", false));
  EXPECT_TRUE(rules.origin_allowed("http://127.0.0.1:4242", true));
  EXPECT_FALSE(rules.origin_allowed("", true));
  EXPECT_FALSE(rules.origin_allowed("https://127.0.0.1:4242", true));
  EXPECT_FALSE(rules.origin_allowed("http://127.0.0.1:4242.evil.test", true));
  // The token is accepted from the first argument, from a cookie named after the port
  // (brimvale-token-4242), or from the third argument. A prefix of the token, a cookie for another
  // port, or no token at all is refused.
  EXPECT_TRUE(rules.token_allowed("secret-token", "", ""));
  EXPECT_TRUE(rules.token_allowed("", "a=b; brimvale-token-4242=secret-token; c=d", ""));
  EXPECT_TRUE(rules.token_allowed("", "", "secret-token"));
  EXPECT_FALSE(rules.token_allowed("secret-toke", "", ""));
  EXPECT_FALSE(rules.token_allowed("", "brimvale-token-1=secret-token", ""));
  EXPECT_FALSE(rules.token_allowed("", "", ""));
  // With no configured token, even empty inputs are refused, so an empty string never counts as a
  // match.
  shell::ServeAccessRules no_token{4242, ""};
  EXPECT_FALSE(no_token.token_allowed("", "", ""));
}

TEST(ScriptedDialogs, AnswersInOrderThenCancels) {
  shell_test::TempHome home;
  const auto file = home.path() / "answers.json";
  // A null entry answers as a cancel, returned as nullopt.
  std::ofstream(file) << R"({"open": ["/games/wow", null]})";
  auto dialogs = ScriptedDialogs::load(file);
  EXPECT_EQ(dialogs->pick_open({}), std::optional<std::string>("/games/wow"));
  EXPECT_EQ(dialogs->pick_open({}), std::nullopt);
  // Once the list is used up, every further pick is a cancel.
  EXPECT_EQ(dialogs->pick_open({}), std::nullopt);

  // Each write truncates the file. load throws for text that is not JSON, an open that is not an
  // array, an entry that is neither string nor null, a top level that is not an object, and a
  // missing file.
  for (const char* bad : {"not json", R"({"open": "/x"})", R"({"open": [1]})", "[]"}) {
    std::ofstream(file) << bad;
    EXPECT_THROW(ScriptedDialogs::load(file), std::runtime_error) << bad;
  }
  EXPECT_THROW(ScriptedDialogs::load(home.path() / "missing.json"), std::runtime_error);
}

TEST(ContentPolicy, ScriptsOnlyFromTheAppItself) {
  // Without a dev origin, scripts come only from the app itself, eval is not allowed, and images
  // may also come from data:, blob: and https:.
  const std::string release = shell::content_security_policy(std::nullopt);
  EXPECT_NE(release.find("default-src 'self';"), std::string::npos);
  EXPECT_NE(release.find("script-src 'self';"), std::string::npos);
  EXPECT_EQ(release.find("unsafe-eval"), std::string::npos);
  EXPECT_EQ(release.find("localhost:1420"), std::string::npos);
  EXPECT_NE(release.find("img-src 'self' data: blob: https:;"), std::string::npos);
  // A dev origin is added to script-src, and to connect-src together with its ws: form.
  const std::string dev = shell::content_security_policy("http://localhost:1420");
  EXPECT_NE(dev.find("script-src 'self' http://localhost:1420;"), std::string::npos);
  EXPECT_NE(dev.find("connect-src 'self' ipc: http://localhost:1420 ws://localhost:1420 https: wss:;"),
            std::string::npos);
}

}  // namespace
}  // namespace brimvale
