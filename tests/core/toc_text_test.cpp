/*
 * Checks the TOC text helpers on literal strings against exact expected values. The cases pin
 * which header lines count: exactly "## Key:" at the start of a line, with the key in the same
 * case. They also pin how title escapes are stripped and that a version rewrite leaves every other
 * byte alone.
 */
#include "addons/toc.h"

#include <gtest/gtest.h>

namespace brimvale::toc {
namespace {

TEST(TocText, TitlesLoseEscapesAndOnlyExactHeadersCount) {
  struct Case {
    const char* text;
    std::optional<std::string> title;
  };
  // Only complete escapes are stripped; a bare '|', a short colour code, a link without its
  // closing part and an unclosed texture stay as text. A title that is empty after stripping
  // counts as missing, the first exact Title line beats localised ones, and a leading byte-order
  // mark hides the first header.
  const Case cases[] = {
      {"## Title: |cff00ff00Bag|r Sorter |cFFFF0000Plus|r", "Bag Sorter Plus"},
      {"## Title: |TInterface\\Icons\\x:16|t Bags", "Bags"},
      {"## Title: 50|", "50|"},
      {"## Title: |cff12", "|cff12"},
      {"## Title: |Hitem:1|hLink|h", "Link|h"},
      {"## Title: |Tno close", "|Tno close"},
      {"## Title: Ünïcödé |cffabcdefé|r", "Ünïcödé é"},
      {"## Title:", std::nullopt},
      {"## Title: |cff00ff00|r", std::nullopt},
      {"##Title: X\n## title: X\n ## Title: X", std::nullopt},
      {"## Title-deDE: Taschen\n## Title: First\n## Title: Second", "First"},
      {"\xEF\xBB\xBF## Title: Hidden by BOM", std::nullopt},
      {"## Notes: x\r\n## Title: Crlf\r\n", "Crlf"},
  };
  for (const auto& c : cases) EXPECT_EQ(title_from(c.text), c.title) << c.text;
}

TEST(TocText, VersionsAndDependencies) {
  EXPECT_EQ(version_from("## Version: 1.2.3  \r\n"), "1.2.3");
  EXPECT_EQ(version_from("## Version:"), std::nullopt);
  // The empty first Version line decides the result, so the later '2' is never reached.
  EXPECT_EQ(version_from("## Version:   \n## Version: 2"), std::nullopt);
  EXPECT_EQ(version_from("## Interface: 1\n## Version: v10.0:b\n"), "v10.0:b");

  // Values are split on commas and trimmed, and empty pieces are dropped while duplicates stay.
  // The '1' from LoadOnDemand is expected in the list, but a Dependencies line yields nothing.
  EXPECT_EQ(dependencies_from("## OptionalDeps: Ace3, LibStub,,  \n## LoadOnDemand: 1\n## OptionalDeps: Ace3"),
            (std::vector<std::string>{"Ace3", "LibStub", "1", "Ace3"}));
  EXPECT_TRUE(dependencies_from("## Dependencies: X\n").empty());
}

TEST(TocText, VersionRewriteKeepsEveryOtherByte) {
  struct Case {
    const char* before;
    const char* after;
  };
  // Only the value of the first exact '## Version:' line changes, and its line ending is kept.
  // With no such line, CRLF plus the header is appended, even after an LF ending. A '###' line or
  // a line that begins with the byte-order mark is not a match.
  const Case cases[] = {
      {"## Interface: 1\r\n## Version: 1.0\r\n## Title: X\r\n",
       "## Interface: 1\r\n## Version: 2.0\r\n## Title: X\r\n"},
      {"## Title: X", "## Title: X\r\n## Version: 2.0"},
      {"## Title: X\n", "## Title: X\n\r\n## Version: 2.0"},
      {"## Version:\n", "## Version: 2.0\n"},
      {"\xEF\xBB\xBF## Version: 1\n## Version: 1\n", "\xEF\xBB\xBF## Version: 1\n## Version: 2.0\n"},
      {"### Version: 1.0\n## Version: 1.0\n", "### Version: 1.0\n## Version: 2.0\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(with_version(c.before, "2.0"), c.after) << c.before;
}

TEST(TocText, LinesSplitOnLfAndCrLfOnly) {
  // A lone CR stays inside its line, and a final newline adds no empty last line.
  EXPECT_EQ(lines("a\r\nb\rc\nd"), (std::vector<std::string_view>{"a", "b\rc", "d"}));
  EXPECT_EQ(lines("a\n"), (std::vector<std::string_view>{"a"}));
}

}  // namespace
}  // namespace brimvale::toc
