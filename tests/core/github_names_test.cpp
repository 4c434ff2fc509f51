/*
 * Checks the GitHub name helpers. Owner and repository names are trimmed, lose trailing .git
 * suffixes, and are refused with INVALID_REPO when they are empty, dot-only, over 100 characters
 * or hold characters outside the accepted set. Refs are checked for length and for dot path
 * components. The listing parsers pull ordered branch names and a seven-character hash out of
 * hash-and-ref text.
 */
#include "sources/github/github_names.h"
#include "errors/command_error.h"
#include "sources/github/github_git.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace brimvale::test {
namespace {

using namespace brimvale::github;

// Turns the expected CommandError into nullopt after checking its code and message, so valid and
// invalid names can share one table; any other exception type escapes and fails the test.
std::optional<std::string> owner_or_error(const std::string& raw) {
  try {
    return owner_name(raw);
  } catch (const CommandError& e) {
    EXPECT_EQ(e.code(), "INVALID_REPO");
    EXPECT_EQ(e.message(), "Invalid GitHub owner.");
    return std::nullopt;
  }
}

TEST(GitHubNames, OwnersAndRepositories) {
  // 100 characters is the longest accepted owner and 101 is refused. "addon.git.git" shows that
  // every trailing .git is removed, which is why ".git" alone leaves nothing and is refused.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"  brimvale-test.git ", "brimvale-test"},
      {"Some_User.name", "Some_User.name"},
      {"addon.git.git", "addon"},
      {std::string(100, 'a'), std::string(100, 'a')},
      {std::string(101, 'a'), std::nullopt},
      {"a/b", std::nullopt},
      {"user@host", std::nullopt},
      {"two words", std::nullopt},
      {".git", std::nullopt},
      {"..", std::nullopt},  // would climb out of /repos/ in an API address
      {".", std::nullopt},
      {"", std::nullopt},
      {"\xc3\xa9t\xc3\xa9", std::nullopt},
  };
  for (const auto& [raw, expected] : cases) EXPECT_EQ(owner_or_error(raw), expected) << raw;

  try {
    repository_name("x/y");
    // Reached only when no exception was thrown.
    ADD_FAILURE() << "a repository with a slash was accepted";
  } catch (const CommandError& e) {
    EXPECT_EQ(e.message(), "Invalid GitHub repository.");
  }
}

TEST(GitHubNames, BranchesAndTags) {
  // "a..b" passes because only a whole "." or ".." path component is refused, as the "a/./b",
  // "a/.." and "../../user" cases show; 200 characters is the limit.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"main", true},
      {"feature/new-ui", true},
      {"v1.2.0", true},
      {"release_2.x", true},
      {"a..b", true},
      {std::string(200, 'b'), true},
      {std::string(201, 'b'), false},
      {"", false},
      {"with blank", false},
      {"tab\tref", false},
      {"x@{1}", false},
      {"../../user", false},
      {"a/./b", false},
      {"a/..", false},
      {".", false},
  };
  for (const auto& [ref, valid] : cases) EXPECT_EQ(is_valid_ref(ref), valid) << ref;

  // refs/heads/ is always dropped after trimming, but refs/tags/ only when the second argument is
  // true.
  EXPECT_EQ(strip_ref("  refs/heads/feature/x ", false), "feature/x");
  EXPECT_EQ(strip_ref("refs/tags/v1", false), "refs/tags/v1");
  EXPECT_EQ(strip_ref("refs/tags/v1", true), "v1");
}

TEST(GitHubListings, BranchNamesKeepGitsOrder) {
  const std::string listing =
      "1111111111111111111111111111111111111111\trefs/heads/develop\n"
      "2222222222222222222222222222222222222222\trefs/heads/main\r\n"
      "3333333333333333333333333333333333333333 refs/heads/spaced\n"
      "4444444444444444444444444444444444444444\trefs/tags/v1\n"
      "5555555555555555555555555555555555555555\trefs/heads/develop\n"
      "6666666666666666666666666666666666666666\trefs/heads/bad name\n"
      "7777777777777777777777777777777777777777\trefs/heads/../../x\n"
      "no separator\n\n";
  // Tab or space separates hash and ref, and a trailing CR is dropped. Tags, repeated branches,
  // names failing is_valid_ref and lines without a separator are skipped, and first-seen order is
  // kept.
  EXPECT_EQ(branches_in_listing(listing), (std::vector<std::string>{"develop", "main", "spaced"}));
}

TEST(GitHubListings, ShortHashComesFromTheFirstLongField) {
  // Fields too short to shorten, like "abc", are passed over. The first long field decides: a
  // non-hex warning line ahead of a hash yields nullopt.
  EXPECT_EQ(short_hash_in_listing("abc\tshort\ncc06d929964bbaafb1f43d11c9b0edec3f7d9c2b\tHEAD\n"), "cc06d92");
  EXPECT_EQ(short_hash_in_listing("ABCDEF0123\tHEAD"), "ABCDEF0");
  EXPECT_EQ(short_hash_in_listing("warning: not-a-hash\n0123456789\tHEAD\n"), std::nullopt);
  EXPECT_EQ(short_hash_in_listing(""), std::nullopt);
}

}  // namespace
}  // namespace brimvale::test
