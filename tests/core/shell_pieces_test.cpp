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
  std::ofstream(with_marker / ".setup-pending") << "";
  using Args = std::vector<std::string>;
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
    EXPECT_EQ(decide_setup_mode(c.args, c.env, c.folder), c.expected)
        << (c.args.empty() ? "" : c.args.back()) << " env=" << c.env.value_or("(unset)")
        << " folder=" << (c.folder ? c.folder->string() : "(none)");
  }
  SetupUiState state;
  EXPECT_FALSE(state.is_setup_mode());
  state.active = true;
  EXPECT_TRUE(state.is_setup_mode());
  state.finished = true;
  EXPECT_FALSE(state.is_setup_mode());
}

TEST(LaunchOptions, ReadsModeSwitchesAndRefusesUnusableOnes) {
  auto o = parse_launch_options({"--serve", "--port", "8123"});
  EXPECT_TRUE(o.serve);
  EXPECT_EQ(o.port, 8123);
  EXPECT_TRUE(o.error.empty());
  o = parse_launch_options({"--setup", "--self-test-screenshot", "/tmp/a.png"});
  EXPECT_FALSE(o.serve);
  EXPECT_EQ(o.self_test_screenshot, std::filesystem::path("/tmp/a.png"));
  EXPECT_TRUE(o.error.empty());
  // WebDriver control only ever follows the explicit switch.
  EXPECT_FALSE(o.automation);
  EXPECT_FALSE(parse_launch_options({}).automation);
  o = parse_launch_options({"--automation"});
  EXPECT_TRUE(o.automation);
  EXPECT_TRUE(o.error.empty());
  // Each refusal names the switch that cannot be used.
  const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
      {{"--serve", "--port"}, "--port"},
      {{"--serve", "--port", "0"}, "--port"},
      {{"--serve", "--port", "70000"}, "--port"},
      {{"--serve", "--port", "80x"}, "--port"},
      {{"--port", "8080"}, "--port"},
      {{"--self-test-screenshot"}, "--self-test-screenshot"},
      {{"--serve", "--self-test-screenshot", "a.png"}, "--self-test-screenshot"},
      {{"--serve", "--automation"}, "--automation"},
  };
  for (const auto& [args, names] : bad) {
    const std::string error = parse_launch_options(args).error;
    EXPECT_TRUE(error.starts_with(names)) << args.back() << ": " << error;
  }
}

TEST(LaunchOptions, KnowsEveryFlagAndRefusesUnknownOnes) {
  EXPECT_TRUE(parse_launch_options({"--version"}).version);
  EXPECT_TRUE(parse_launch_options({"-h"}).help);
  EXPECT_TRUE(parse_launch_options({"--install-wizard"}).error.empty());
  for (const auto& bad : std::vector<std::vector<std::string>>{
           {"--bogus"}, {"--serve", "--verbose"}, {"serve"}, {"--help", "--nope"}, {"-x"}}) {
    EXPECT_EQ(parse_launch_options(bad).error, "unknown argument: " + bad.back());
  }
  // The help names every flag the program reads.
  for (const char* flag : {"--serve", "--port", "--invoke", "--list-commands", "--setup", "--install-wizard",
                           "--self-test-screenshot", "--version", "--help"}) {
    EXPECT_NE(std::string(kUsage).find(flag), std::string::npos) << flag;
  }
}

TEST(Assets, RequestPathsMapToKeysInsideTheRoot) {
  using shell::asset_key_for;
  EXPECT_EQ(asset_key_for("/"), "index.html");
  EXPECT_EQ(asset_key_for(""), "index.html");
  EXPECT_EQ(asset_key_for("/index.html?x=1#top"), "index.html");
  EXPECT_EQ(asset_key_for("/assets/index-abc.js"), "assets/index-abc.js");
  EXPECT_EQ(asset_key_for("/fonts/My%20Font.woff2"), "fonts/My Font.woff2");
  for (const char* bad : {"/../etc/passwd", "/assets/../../x", "/%2e%2e/x", "/a/./b", "/a//b", "/a\\b", "/a%00b",
                          "/a%2", "/a%zz", "/assets/"}) {
    EXPECT_FALSE(asset_key_for(bad)) << bad;
  }
  EXPECT_EQ(shell::mime_type_for("assets/a.JS"), "text/javascript");
  EXPECT_EQ(shell::mime_type_for("index.html"), "text/html");
  EXPECT_EQ(shell::mime_type_for("a.woff2"), "font/woff2");
  EXPECT_EQ(shell::mime_type_for("img/x.svg"), "image/svg+xml");
  EXPECT_EQ(shell::mime_type_for("dir.v2/README"), "application/octet-stream");
}

TEST(Assets, AcceptEncodingPicksTheVariantTheClientTakes) {
  const shell::Asset both{"plain", "text/javascript", false, "gz", "br"};
  const shell::Asset gzip_only{"plain", "text/javascript", false, "gz", ""};
  const shell::Asset neither{"plain", "image/png", false, "", ""};
  struct Case {
    const shell::Asset& asset;
    const char* accept;
    const char* encoding;
  };
  const Case cases[] = {
      {both, "", ""},
      {both, "gzip, deflate, br", "br"},
      {both, "gzip, deflate", "gzip"},
      {both, "GZIP", "gzip"},
      {both, "x-gzip", "gzip"},
      {both, "br;q=0.5, gzip", "gzip"},
      {both, "br;q=0.5, gzip;q=0.5", "br"},
      {both, "br;q=0, gzip;q=0", ""},
      {both, "br;q=0", ""},
      {both, "*", "br"},
      {both, "*;q=0.2, identity", ""},
      {both, "gzip;q=0.2, identity;q=0.1", "gzip"},
      {both, "identity", ""},
      {both, "br;q=abc, gzip;q=1.5", ""},  // malformed weights refuse
      {both, "br ; q=1.0 , gzip", "br"},
      {both, "deflate", ""},
      {gzip_only, "br, gzip", "gzip"},
      {gzip_only, "br", ""},
      {neither, "br, gzip", ""},
  };
  for (const auto& c : cases) {
    const auto picked = shell::pick_encoding(c.asset, c.accept);
    EXPECT_EQ(picked.encoding, c.encoding) << c.accept;
    const std::string_view expected = picked.encoding == "br"     ? c.asset.brotli
                                      : picked.encoding == "gzip" ? c.asset.gzip
                                                                  : c.asset.bytes;
    EXPECT_EQ(picked.bytes, expected) << c.accept;
  }
}

TEST(ServeAccess, HostOriginAndTokenRules) {
  shell::ServeAccessRules rules{4242, "secret-token"};
  EXPECT_TRUE(rules.host_allowed("127.0.0.1:4242"));
  EXPECT_TRUE(rules.host_allowed("LOCALHOST:4242"));
  EXPECT_FALSE(rules.host_allowed("127.0.0.1:4243"));
  EXPECT_FALSE(rules.host_allowed("127.0.0.1"));
  EXPECT_FALSE(rules.host_allowed("evil.test:4242"));
  EXPECT_TRUE(rules.origin_allowed("", false));
  EXPECT_TRUE(rules.origin_allowed("http://127.0.0.1:4242", true));
  EXPECT_FALSE(rules.origin_allowed("", true));
  EXPECT_FALSE(rules.origin_allowed("https://127.0.0.1:4242", true));
  EXPECT_FALSE(rules.origin_allowed("http://127.0.0.1:4242.evil.test", true));
  EXPECT_TRUE(rules.token_allowed("secret-token", "", ""));
  EXPECT_TRUE(rules.token_allowed("", "a=b; brimvale-token-4242=secret-token; c=d", ""));
  EXPECT_TRUE(rules.token_allowed("", "", "secret-token"));
  EXPECT_FALSE(rules.token_allowed("secret-toke", "", ""));
  EXPECT_FALSE(rules.token_allowed("", "brimvale-token-1=secret-token", ""));
  EXPECT_FALSE(rules.token_allowed("", "", ""));
  shell::ServeAccessRules no_token{4242, ""};
  EXPECT_FALSE(no_token.token_allowed("", "", ""));
}

TEST(ScriptedDialogs, AnswersInOrderThenCancels) {
  shell_test::TempHome home;
  const auto file = home.path() / "answers.json";
  std::ofstream(file) << R"({"open": ["/games/wow", null]})";
  auto dialogs = ScriptedDialogs::load(file);
  EXPECT_EQ(dialogs->pick_open({}), std::optional<std::string>("/games/wow"));
  EXPECT_EQ(dialogs->pick_open({}), std::nullopt);
  EXPECT_EQ(dialogs->pick_open({}), std::nullopt);

  for (const char* bad : {"not json", R"({"open": "/x"})", R"({"open": [1]})", "[]"}) {
    std::ofstream(file) << bad;
    EXPECT_THROW(ScriptedDialogs::load(file), std::runtime_error) << bad;
  }
  EXPECT_THROW(ScriptedDialogs::load(home.path() / "missing.json"), std::runtime_error);
}

TEST(ContentPolicy, ScriptsOnlyFromTheAppItself) {
  const std::string release = shell::content_security_policy(std::nullopt);
  EXPECT_NE(release.find("default-src 'self';"), std::string::npos);
  EXPECT_NE(release.find("script-src 'self';"), std::string::npos);
  EXPECT_EQ(release.find("unsafe-eval"), std::string::npos);
  EXPECT_EQ(release.find("localhost:1420"), std::string::npos);
  EXPECT_NE(release.find("img-src 'self' data: blob: https:;"), std::string::npos);
  const std::string dev = shell::content_security_policy("http://localhost:1420");
  EXPECT_NE(dev.find("script-src 'self' http://localhost:1420;"), std::string::npos);
  EXPECT_NE(dev.find("connect-src 'self' ipc: http://localhost:1420 ws://localhost:1420 https: wss:;"),
            std::string::npos);
}

}  // namespace
}  // namespace brimvale
